#include "comm/FirmwareImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/FailureSentences.h"
#include "tests/support/TestFolders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A plain address and its bytes, so that the expected results can be written as brace lists. The
// comparison and the printing below let googletest compare whole vectors of them.
struct Segment {
    uint32_t address;
    Bytes data;
};

// The length comes from the string and not from a terminator, so a zero byte within the text
// reaches the parser.
int Parse(const std::string& text, FirmwareImage& image, ImageFault& fault) {
    return ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image, fault);
}

std::vector<Segment> Segments(const FirmwareImage& image) {
    std::vector<Segment> segments;
    for (const FirmwareSegment& s : image.segments) segments.push_back({s.address, s.data});
    return segments;
}

// Must stay in the same namespace as Segment: the vector comparison finds it through its
// argument's type.
bool operator==(const Segment& a, const Segment& b) { return a.address == b.address && a.data == b.data; }

// googletest calls this by name for a failed comparison. It prints the size instead of the bytes,
// since one case holds 65536 of them.
void PrintTo(const Segment& s, std::ostream* out) {
    *out << "@" << std::hex << s.address << " [" << std::dec << s.data.size() << " bytes]";
}

// count copies of pair, sixteen to a line.
std::string DataLines(size_t count, const char* pair) {
    // The last pair ends its line even when the line is not full: 18 pairs give a line of 16 and a
    // line of 2.
    std::string text;
    for (size_t i = 0; i < count; ++i) text += std::string(pair) + (i % 16 == 15 || i + 1 == count ? "\n" : " ");
    return text;
}

// Files that once broke the reader are kept by name in tests/data/regressions/titxt/
// (RegressionFilesTest.cpp).
TEST(FirmwareImageTest, AcceptedFilesGiveTheirSegments) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {"three lines", "@F000\n01 02 03\nq\n", {{0xF000, {1, 2, 3}}}},
        {"CR LF line ends", "@F000\r\n01 02 03\r\nq\r\n", {{0xF000, {1, 2, 3}}}},
        {"lower case", "@f00a\nab cd\n", {{0xF00A, {0xAB, 0xCD}}}},
        {"two spaces at the end of data lines", "@F000\n01 02  \n03  \nq\n", {{0xF000, {1, 2, 3}}}},
        {"two spaces and tabs between pairs", "@F000\n01  02\t03 \t 04\n", {{0xF000, {1, 2, 3, 4}}}},
        {"white space before pairs and around @ and q", "  @F000 \n\t01 02\n  q \n", {{0xF000, {1, 2}}}},
        {"no q at the end, no last line end", "@F000\n01", {{0xF000, {1}}}},
        {"Q ends the file, whatever follows", "@F000\n01\nQ\nnot a line\n", {{0xF000, {1}}}},
        {"one to eight address digits", "@1\n05\n@0000F00A\n06\n", {{1, {5}}, {0xF00A, {6}}}},
        {"segments in file order, unsorted", "@FFFE\n00 F0\n@F000\n31 40 00 03\n",
         {{0xFFFE, {0x00, 0xF0}}, {0xF000, {0x31, 0x40, 0x00, 0x03}}}},
        {"adjacent segments", "@F000\n01 02\n@F002\n03\n", {{0xF000, {1, 2}}, {0xF002, {3}}}},
        {"empty segment beside others", "@F000\n@F100\n01\n", {{0xF000, {}}, {0xF100, {1}}}},
        {"a long line", "@0000\n" + DataLines(3000, "7E").substr(0, 3000 * 3 - 1) + "\n", {{0, Bytes(3000, 0x7E)}}},
        {"the whole address space", "@0000\n" + DataLines(kMaxSegmentSize, "A5"), {{0, Bytes(kMaxSegmentSize, 0xA5)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        ImageFault fault;
        EXPECT_EQ(Parse(c.text, image, fault), kImageParsed) << ImageFaultText(fault);
        EXPECT_EQ(Segments(image), c.segments);
    }
}

TEST(FirmwareImageTest, AnythingElseRefusesTheWholeFileNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"a pair that is not hex", "@F000\n01 0G\n", 2, "\"0G\" is not a byte of two hex digits"},
        {"a line of other text", "@F000\n01\nend\n", 3, "\"end\" is not a byte"},
        {"q with more after it on its line", "@F000\n01\nq 02\n", 3, "\"q\" is not a byte"},
        {"data before the first address", "01 02\n@F000\n", 1, "data before the first address line"},
        {"address with 0x", "@0xF000\n01\n", 1, "the address line must be \"@\" and 1 to 8 hex digits"},
        {"address without digits", "@\n01\n", 1, "the address line must be"},
        {"address of nine digits", "@00000F000\n01\n", 1, "the address line must be"},
        {"address followed by more", "@F000 12\n01\n", 1, "the address line must be"},
        {"address above the device's last", "@10000\n01\n", 1, "the address 0x10000 lies above 0xFFFF"},
        {"the same address twice", "@F000\n01\n@F000\n01\n", 3, "overlap"},
        {"empty file", "", 0, "the file holds no data bytes"},
        {"only q", "q\n", 0, "the file holds no data bytes"},
        {"only blank lines", "\r\r\n \n", 0, "the file holds no data bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        image.segments.push_back({0x1234, {1}});  // a result of an earlier parse must not survive
        ImageFault fault;
        EXPECT_EQ(Parse(c.text, image, fault), kImageInvalid);
        EXPECT_TRUE(image.segments.empty());
        EXPECT_EQ(fault.line, c.line);
        // The sentence table words it, with the line where there is one.
        const std::string text = ImageFaultText(fault);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.rfind("line " + std::to_string(c.line) + ": ", 0) == 0, c.line > 0) << text;
        EXPECT_EQ(ParseImage(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), image), kImageInvalid);
    }
}

// srec_cat (srecord) is an independent reader of the format. It writes the files here from
// random data, and its binary output of each, filled once with 00 and once with FF, tells
// which addresses hold data and what they hold.
class SrecordAgreementTest : public testing::Test {
protected:
    // One entry for each address. An address without data keeps byte 0 on both sides, so two maps
    // can be compared without treating gaps apart.
    struct Memory {
        std::vector<bool> present = std::vector<bool>(kMaxSegmentSize);
        Bytes bytes = Bytes(kMaxSegmentSize);
    };

    std::string Path(const std::string& name) const { return m_folder.Root() + "/" + name; }

    // The assertion leaves only this function, so a caller goes on after a failed command and must
    // cope with output that is missing or short.
    static void Run(const std::string& command) {
        ASSERT_EQ(std::system((command + " 2>&1").c_str()), 0) << command;
    }

    Memory SrecordReading(const std::string& textFile) {
        Memory memory;
        // The upper bound is exclusive, so filling 0 to 0x10000 gives a file of exactly 65536
        // bytes in which the offset is the address.
        Run("srec_cat '" + textFile + "' -ti-txt -fill 0x00 0 0x10000 -o '" + Path("zeros.bin") + "' -binary");
        Run("srec_cat '" + textFile + "' -ti-txt -fill 0xFF 0 0x10000 -o '" + Path("ones.bin") + "' -binary");
        const std::string zeros = ReadFile(Path("zeros.bin")), ones = ReadFile(Path("ones.bin"));
        EXPECT_EQ(zeros.size(), kMaxSegmentSize);
        EXPECT_EQ(ones.size(), kMaxSegmentSize);
        // The sizes above are only expected, not asserted, so the loop also stops at the end of a
        // short file.
        for (size_t a = 0; a < kMaxSegmentSize && a < zeros.size() && a < ones.size(); ++a) {
            // A data byte reads the same in both files, while a gap shows its filler: 00 and 00 is
            // a data byte of zero, 00 and FF is a gap.
            memory.present[a] = zeros[a] == ones[a];
            memory.bytes[a] = static_cast<uint8_t>(memory.present[a] ? zeros[a] : 0);
        }
        return memory;
    }

    static Memory OurReading(const std::string& text) {
        Memory memory;
        FirmwareImage image;
        ImageFault fault;
        EXPECT_EQ(ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image, fault), kImageParsed)
            << ImageFaultText(fault);
        for (const FirmwareSegment& segment : image.segments)
            for (size_t i = 0; i < segment.data.size(); ++i) {
                memory.present[segment.address + i] = true;
                memory.bytes[segment.address + i] = segment.data[i];
            }
        return memory;
    }

    static void ExpectSame(const Memory& ours, const Memory& theirs) {
        size_t differences = 0;
        for (size_t a = 0; a < kMaxSegmentSize; ++a) {
            if (ours.present[a] == theirs.present[a] && ours.bytes[a] == theirs.bytes[a]) continue;
            // Only the first three differences are printed, since one shifted segment could differ
            // at thousands of addresses; the total is still counted.
            if (++differences <= 3)
                ADD_FAILURE() << "at 0x" << std::hex << a << ": ours " << ours.present[a] << "/" << int(ours.bytes[a])
                              << ", srec_cat " << theirs.present[a] << "/" << int(theirs.bytes[a]);
        }
        EXPECT_EQ(differences, 0u);
    }

    TestFolders m_folder{"oktu-titxt"};
};

TEST_F(SrecordAgreementTest, FilesWrittenBySrecCatParseToWhatSrecCatReads) {
    // A fixed seed gives the same twelve files on each run, so a failure can be repeated from its
    // file number.
    std::mt19937 random(20261215);
    for (int file = 0; file < 12; ++file) {
        SCOPED_TRACE("file " + std::to_string(file));
        // One to five segments of odd and even lengths, with gaps, anywhere up to 0xFFFF.
        std::string inputs;
        uint32_t address = random() % 0x800;
        const int segments = 1 + static_cast<int>(random() % 5);
        // The first address lies below 0x800, so at least one segment is written. Near the end of
        // the address space the loop stops early, and the file then has fewer segments than drawn.
        for (int s = 0; s < segments && address < 0xFFF0; ++s) {
            const uint32_t length =
                std::min<uint32_t>(1 + random() % (s == 0 ? 3000 : 700), kHighestImageAddress + 1 - address);
            std::string data(length, '\0');
            for (char& c : data) c = static_cast<char>(random());
            const std::string part = Path("part" + std::to_string(s) + ".bin");
            WriteFile(part, data);
            char offset[16];
            std::snprintf(offset, sizeof offset, "0x%X", static_cast<unsigned>(address));
            inputs += " '" + part + "' -binary -offset " + offset;
            // The extra 1 leaves at least one free address, so segments never touch or overlap: 16
            // bytes at 0x100 put the next one at 0x111 or later.
            address += length + 1 + random() % 0x3000;
        }
        // The block sizes repeat every five files and CR LF comes every third, so the two mix:
        // files 1, 4, 7 and 10 combine CR LF with 7, 255, 16 and 1.
        const int lineLengths[] = {1, 7, 16, 32, 255};
        const std::string textFile = Path("image.txt");
        Run("srec_cat" + inputs + " -o '" + textFile + "' -ti-txt -output_block_size " +
            std::to_string(lineLengths[file % 5]) + (file % 3 == 1 ? " -crlf" : ""));
        ExpectSame(OurReading(ReadFile(textFile)), SrecordReading(textFile));
    }
}

// Covers spacing, tabs, blank lines, lower case and an indented "q" as someone might type them,
// with srec_cat as the judge of their meaning. The last variant ends exactly at 0xFFFF.
TEST_F(SrecordAgreementTest, HandWrittenVariantsParseToWhatSrecCatReads) {
    const char* variants[] = {
        "@F000\n01 02 03  \n04  \nq\n",
        "@F000\n01  02\t03\n\n@F010\n0a 0B\n  q  \n",
        "@F000\r\n\r\n01 02\r\nq\r\n",
        "@fffe\n00 f0\nq\n",
    };
    for (const char* variant : variants) {
        SCOPED_TRACE(variant);
        const std::string textFile = Path("variant.txt");
        WriteFile(textFile, variant);
        ExpectSame(OurReading(variant), SrecordReading(textFile));
    }
}

}  // namespace
