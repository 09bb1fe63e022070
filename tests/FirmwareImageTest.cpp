#include "comm/FirmwareImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Segment {
    uint32_t address;
    Bytes data;
};

int Parse(const std::string& text, FirmwareImage& image) {
    return ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image);
}

std::vector<Segment> Segments(const FirmwareImage& image) {
    std::vector<Segment> segments;
    for (const FirmwareSegment& s : image.segments) segments.push_back({s.address, s.data});
    return segments;
}

bool operator==(const Segment& a, const Segment& b) { return a.address == b.address && a.data == b.data; }

void PrintTo(const Segment& s, std::ostream* out) {
    *out << "@" << std::hex << s.address << " [" << std::dec << s.data.size() << " bytes]";
}

// count copies of pair, sixteen to a line.
std::string DataLines(size_t count, const char* pair) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += std::string(pair) + (i % 16 == 15 || i + 1 == count ? "\n" : " ");
    return text;
}

TEST(FirmwareImageTest, AcceptedFilesGiveTheirSegments) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {"three lines", "@F000\n01 02 03\nq\n", {{0xF000, {1, 2, 3}}}},
        {"Windows line ends", "@F000\r\n01 02 03\r\nq\r\n", {{0xF000, {1, 2, 3}}}},
        {"lower case pairs", "@f000\nab cd\n", {{0xF000, {0xAB, 0xCD}}}},
        {"a pair that is not hex", "@F000\n0G 12 Z\n", {{0xF000, {0xFF, 0x12, 0xFF}}}},
        {"no q at the end", "@F000\n01", {{0xF000, {1}}}},
        {"empty file", "", {}},
        {"address without digits", "@\n05\n", {{0, {5}}}},
        {"address read as by %x", "@ 0x1A2b rest\n05\n", {{0x1A2B, {5}}}},
        {"trailing blank after the last pair", "@F000\n01 02 \n", {{0xF000, {1, 2}}}},
        {"segments in file order, unsorted",
         "@FFFE\n00 F0\n@F000\n31 40 00 03\n@F000\n09\n",
         {{0xFFFE, {0x00, 0xF0}}, {0xF000, {0x31, 0x40, 0x00, 0x03}}, {0xF000, {9}}}},
        {"empty segment", "@F000\n@F100\n01\n", {{0xF000, {}}, {0xF100, {1}}}},
        {"Q ends the file, whatever follows", "@F000\n01\nQ\n\nnot a line\n", {{0xF000, {1}}}},
        // The cut after 1023 characters makes the rest of the line a line of its own.
        {"long line cut into two", "@F000" + std::string(1018, ' ') + "@1234\nAA\n", {{0xF000, {}}, {0x1234, {0xAA}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        EXPECT_EQ(Parse(c.text, image), kImageParsed);
        EXPECT_EQ(Segments(image), c.segments);
    }
}

TEST(FirmwareImageTest, InvalidFilesAreRefused) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"data before the first address", "01 02\n@F000\n"},
        {"empty line", "@F000\n01\n\n02\n"},
        {"line of a CR alone", "@F000\r\n01\r\n\r\n"},
        {"a line that starts with a letter", "@F000\nx1 02\n"},
        {"zero byte inside a data line", std::string("@F000\n01\0 02\n", 13)},
        {"zero byte at the start of a line", std::string("@F000\n\0q\n", 9)},
        {"segment over 65536 bytes", "@0000\n" + DataLines(kMaxSegmentSize + 1, "5A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        EXPECT_EQ(Parse(c.text, image), kImageInvalid);
    }
}

TEST(FirmwareImageTest, SegmentHoldsUpTo65536Bytes) {
    FirmwareImage image;
    ASSERT_EQ(Parse("@0000\n" + DataLines(kMaxSegmentSize, "A5") + "q\n", image), kImageParsed);
    ASSERT_EQ(image.segments.size(), 1u);
    EXPECT_EQ(image.segments[0].data, Bytes(kMaxSegmentSize, 0xA5));
    EXPECT_EQ(image.TotalBytes(), kMaxSegmentSize);
}

}  // namespace
