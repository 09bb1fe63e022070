#include "comm/FirmwareImage.h"

#include <cstdlib>
#include <string>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line of the input: up to the LF (consumed), the end, a zero byte (left for the next
// line, which it makes invalid) or kMaxLineLength characters. A CR stays in the line.
class LineReader {
public:
    LineReader(const uint8_t* bytes, size_t size) : m_bytes(reinterpret_cast<const char*>(bytes)), m_size(size) {}

    bool Next(const char*& line, size_t& length) {
        if (m_position >= m_size) return false;
        line = m_bytes + m_position;
        length = 0;
        // A zero byte at the start is the line's first character, so the line is invalid.
        if (line[0] == '\0') {
            length = 1;
            m_position = m_size;
            return true;
        }
        while (m_position < m_size && length < kMaxLineLength) {
            const char c = m_bytes[m_position];
            if (c == '\0') break;
            ++m_position;
            if (c == '\n') break;
            ++length;
        }
        return true;
    }

private:
    const char* m_bytes;
    size_t m_size;
    size_t m_position = 0;
};

// Reads the "@" line's address the way %x would: leading blanks and an optional 0x
// allowed, 0 when there are no digits.
uint32_t ParseAddress(const char* text, size_t length) {
    const std::string digits(text, length);
    return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// Hex pairs at positions 0, 3, 6 ...; a pair that is not two hex digits is 0xFF.
bool ParseDataLine(const char* line, size_t length, std::vector<uint8_t>& data) {
    for (size_t position = 0;; position += 3) {
        const int high = HexValue(line[position]);
        const int low = position + 1 < length ? HexValue(line[position + 1]) : -1;
        if (data.size() == kMaxSegmentSize) return false;
        data.push_back(high >= 0 && low >= 0 ? static_cast<uint8_t>(high << 4 | low) : 0xFF);
        const size_t next = position + 3;
        if (next >= length || line[next] == '\r' || line[next] == '\n') return true;
    }
}

}  // namespace

size_t FirmwareImage::TotalBytes() const {
    size_t total = 0;
    for (const FirmwareSegment& segment : segments) total += segment.data.size();
    return total;
}

int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image) {
    image.segments.clear();
    LineReader reader(bytes, size);
    const char* line = nullptr;
    size_t length = 0;
    while (reader.Next(line, length)) {
        const char first = length > 0 ? line[0] : '\0';
        if (first == 'q' || first == 'Q') break;
        if (first == '@') {
            image.segments.push_back({ParseAddress(line + 1, length - 1), {}});
        } else if (HexValue(first) >= 0) {
            if (image.segments.empty()) return kImageInvalid;
            if (!ParseDataLine(line, length, image.segments.back().data)) return kImageInvalid;
        } else {
            return kImageInvalid;
        }
    }
    return kImageParsed;
}
