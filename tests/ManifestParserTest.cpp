/*
 * Checks how ParseManifest turns manifest text into entries and refusals. One table covers the
 * splitting and default rules, a second test shows that the kind of line end makes no difference,
 * and a third mixes good lines with lines holding control characters. Entries are flattened to
 * lists of strings by Fields, so that a failed comparison prints the field texts.
 */
#include "store/ManifestParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Leaves out the line number, so the same entry compares equal wherever it stands in the text.
// Line numbers are checked separately.
std::vector<std::string> Fields(const ManifestEntry& entry) {
    return {entry.deviceType, entry.url, entry.version, entry.environment, entry.sha256};
}

using Lines = std::vector<std::vector<std::string>>;

TEST(ManifestParserTest, LinesBecomeEntriesByTheManifestRules) {
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
    };
    // The expected values follow the order of Fields: type, address, version, environment, digest.
    // A digest that the line does not give is expected as an empty string.
    const Case cases[] = {
        {"two commas count as one; environment defaults to blocko",
         "BRAIN,,http://h/b.bin,1.20\n",
         {{"BRAIN", "http://h/b.bin", "1.20", "blocko", ""}}},
        {"fewer than three fields is ignored", "BRAIN,http://h/b.bin\nMOTOR\n", {}},
        {"# as the very first byte is a comment", "#BRAIN,http://h/b.bin,1.20,scriba\n", {}},
        {"a blank before # makes no comment",
         " #BRAIN,u,1\n",
         {{" #BRAIN", "u", "1", "blocko", ""}}},
        {"blank lines vanish; leading and trailing commas are ignored",
         "\n\n,MOTOR,u,2,scriba,\n\n",
         {{"MOTOR", "u", "2", "scriba", ""}}},
        {"fields are not trimmed", "MOTOR, u,2 \n", {{"MOTOR", " u", "2 ", "blocko", ""}}},
        {"a fifth field is the digest; later fields are ignored",
         "MOTOR,u,2,other,abc123,extra\n",
         {{"MOTOR", "u", "2", "other", "abc123"}}},
        {"an unknown type and the application line are entries like any other",
         "WIDGET,u,7\nUPGRADE_UTILITY,http://h/app,1.21,Windows\nUPGRADE_UTILITY,http://h/app,1.22\n",
         {{"WIDGET", "u", "7", "blocko", ""},
          {"UPGRADE_UTILITY", "http://h/app", "1.21", "Windows", ""},
          {"UPGRADE_UTILITY", "http://h/app", "1.22", "blocko", ""}}},
        {"a last line without line end counts", "MOTOR,u,3", {{"MOTOR", "u", "3", "blocko", ""}}},
        {"a line of CRs only is empty", "\r\r\nMOTOR,u,3\r\n", {{"MOTOR", "u", "3", "blocko", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines got;
        const ParsedManifest manifest = ParseManifest(c.text);
        for (const ManifestEntry& entry : manifest.entries) got.push_back(Fields(entry));
        EXPECT_EQ(got, c.expected);
        // Odd lines such as a single field or an unknown type are skipped or taken, but not
        // reported as refusals.
        EXPECT_TRUE(manifest.refusals.empty());
    }
}

TEST(ManifestParserTest, CrLfManifestParsesLikeLf) {
    const std::string lf =
        "# firmware\nBRAIN,http://h/b.bin,1.20,blocko\nMOTOR,http://h/m.txt,3,scriba\n"
        "UPGRADE_UTILITY,http://h/app,1.21,Windows\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<ManifestEntry> fromLf = ParseManifest(lf).entries;
    const std::vector<ManifestEntry> fromCrLf = ParseManifest(crlf).entries;
    // The sizes are asserted first because the loop below indexes both lists with the same number.
    ASSERT_EQ(fromLf.size(), 3u);
    ASSERT_EQ(fromCrLf.size(), fromLf.size());
    for (size_t i = 0; i < fromLf.size(); ++i) EXPECT_EQ(Fields(fromCrLf[i]), Fields(fromLf[i])) << i;
}

TEST(ManifestParserTest, LinesWithControlCharactersAreRefusedWithTheirLineNumbers) {
    using namespace std::string_literals;
    // The s suffix applies to the whole joined literal, so the text keeps its embedded NUL. As a
    // plain character pointer it would end after "BRA".
    const std::string text =
        "MOTOR,u,1\n"
        "BRA\0IN,u,1\n"s          // a NUL would make a junk store key
        "\n"
        "MOTOR,u,1\x01\n"
        "MOTOR,u\r,1\n"            // a CR anywhere but at the end
        "MOTOR,\tu,1\n"
        "MOTOR,u,1\x7F\n"
        "#comment\x02,u,1\n"       // comments stay comments
        "LED_SENSOR,u,\xFF\xFE\r\n";  // bytes above 0x7F are the server's business
    const ParsedManifest manifest = ParseManifest(text);
    std::vector<int> lines;
    for (const ManifestRefusal& refusal : manifest.refusals) lines.push_back(refusal.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 6, 7}));
    EXPECT_EQ(manifest.refusals.at(0).reason, "control character 0x00 at column 4");
    ASSERT_EQ(manifest.entries.size(), 2u);
    EXPECT_EQ(manifest.entries[0].line, 1);
    EXPECT_EQ(manifest.entries[1].line, 9);
    EXPECT_EQ(manifest.entries[1].version, "\xFF\xFE");
}

}  // namespace
