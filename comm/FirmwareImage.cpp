#include "comm/FirmwareImage.h"

#include <algorithm>
#include <cstdio>

#include <string_view>

namespace {

const size_t kMaxAddressDigits = 8;
// Longer tokens are cut in messages: the user needs to recognise the place, not see it all.
const size_t kMaxQuotedToken = 16;

// The value -1 marks a character that is no hex digit; callers test for it before they combine
// digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Quoted(std::string_view token) {
    std::string text = "\"";
    for (char c : token.substr(0, kMaxQuotedToken)) {
        // Bytes outside printable ASCII are shown as escapes such as \x07, so that a binary file
        // picked by mistake still gives a readable message.
        if (c >= 0x20 && c < 0x7F) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            text += escaped;
        }
    }
    if (token.size() > kMaxQuotedToken) text += "...";
    return text + "\"";
}

// Splits the input into lines at LF, CR LF or CR, and a line into tokens at runs of
// spaces and tabs.
class LineReader {
public:
    LineReader(const uint8_t* bytes, size_t size) : m_text(reinterpret_cast<const char*>(bytes), size) {}

    // The tokens are views into the caller's bytes, valid only as long as those are. An empty line
    // returns true with no tokens, so that it still counts in the line number; false means the end
    // of the input.
    bool Next(std::vector<std::string_view>& tokens) {
        if (m_position >= m_text.size()) return false;
        ++m_number;
        size_t end = m_position;
        while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '\r') ++end;
        const std::string_view line = m_text.substr(m_position, end - m_position);
        m_position = end;
        // CR LF is taken as one line end. Taken as two, it would double the line numbers in
        // messages.
        if (m_text.substr(m_position, 2) == "\r\n")
            m_position += 2;
        else if (m_position < m_text.size())
            ++m_position;

        tokens.clear();
        for (size_t i = 0; i < line.size();) {
            if (IsBlank(line[i])) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < line.size() && !IsBlank(line[j])) ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
        return true;
    }
    int Number() const { return m_number; }

private:
    std::string_view m_text;
    size_t m_position = 0;
    int m_number = 0;
};

class Parser {
public:
    Parser(FirmwareImage& image, ImageFault& fault) : m_image(image), m_fault(fault) {}

    bool Parse(const uint8_t* bytes, size_t size) {
        LineReader reader(bytes, size);
        std::vector<std::string_view> tokens;
        while (reader.Next(tokens)) {
            m_line = reader.Number();
            if (tokens.empty()) continue;
            if (tokens.size() == 1 && (tokens[0] == "q" || tokens[0] == "Q")) break;
            const bool ok = tokens[0][0] == '@' ? AddressLine(tokens) : DataLine(tokens);
            if (!ok) return false;
        }
        m_line = 0;
        if (m_image.TotalBytes() == 0) return Fail(ImageFaultKind::NoDataBytes);
        return NoOverlap();
    }

private:
    bool Fail(ImageFaultKind kind, unsigned long value = 0, unsigned long first = 0) {
        m_fault.kind = kind;
        m_fault.line = m_line;
        m_fault.value = value;
        m_fault.first = first;
        m_fault.last = kHighestImageAddress;
        return false;
    }

    bool AddressLine(const std::vector<std::string_view>& tokens) {
        const std::string_view digits = tokens[0].substr(1);
        const bool wellFormed = tokens.size() == 1 && !digits.empty() && digits.size() <= kMaxAddressDigits &&
                                std::all_of(digits.begin(), digits.end(), [](char c) { return HexValue(c) >= 0; });
        if (!wellFormed) return Fail(ImageFaultKind::BadAddressLine);
        uint32_t address = 0;
        for (char c : digits) address = address << 4 | static_cast<uint32_t>(HexValue(c));
        if (address > kHighestImageAddress) return Fail(ImageFaultKind::AddressTooHigh, address);
        m_image.segments.push_back({address, {}});
        m_segmentLines.push_back(m_line);
        return true;
    }

    bool DataLine(const std::vector<std::string_view>& tokens) {
        if (m_image.segments.empty()) return Fail(ImageFaultKind::DataBeforeAddress);
        FirmwareSegment& segment = m_image.segments.back();
        for (std::string_view token : tokens) {
            if (token.size() != 2 || HexValue(token[0]) < 0 || HexValue(token[1]) < 0) {
                m_fault.token = Quoted(token);
                return Fail(ImageFaultKind::NotAByte);
            }
            const uint32_t address = segment.address + static_cast<uint32_t>(segment.data.size());
            if (address > kHighestImageAddress) return Fail(ImageFaultKind::DataPastEnd);
            segment.data.push_back(static_cast<uint8_t>(HexValue(token[0]) << 4 | HexValue(token[1])));
        }
        return true;
    }

    // Two segments writing the same address would leave the device with whichever came last.
    bool NoOverlap() {
        std::vector<size_t> order;
        for (size_t i = 0; i < m_image.segments.size(); ++i)
            if (!m_image.segments[i].data.empty()) order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return m_image.segments[a].address < m_image.segments[b].address; });
        for (size_t k = 1; k < order.size(); ++k) {
            const FirmwareSegment& before = m_image.segments[order[k - 1]];
            const FirmwareSegment& after = m_image.segments[order[k]];
            if (after.address < before.address + before.data.size()) {
                m_line = std::max(m_segmentLines[order[k - 1]], m_segmentLines[order[k]]);
                return Fail(ImageFaultKind::Overlap, after.address, before.address);
            }
        }
        return true;
    }

    FirmwareImage& m_image;
    ImageFault& m_fault;
    std::vector<int> m_segmentLines;  // the "@" line of each segment
    int m_line = 0;
};

}  // namespace

size_t FirmwareImage::TotalBytes() const {
    size_t total = 0;
    for (const FirmwareSegment& segment : segments) total += segment.data.size();
    return total;
}

// Old contents of image and fault are dropped first, so both can be reused between calls. After a
// failure the segments read so far are dropped too, so a caller cannot write half an image.
int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image, ImageFault& fault) {
    image.segments.clear();
    fault = {};
    if (Parser(image, fault).Parse(bytes, size)) return kImageParsed;
    image.segments.clear();
    return kImageInvalid;
}

int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image) {
    ImageFault fault;
    return ParseImage(bytes, size, image, fault);
}
