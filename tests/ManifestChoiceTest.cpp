/*
 * Checks how firmware manifest lines are ranked and which of them are picked. CompareVersions is
 * run both ways round on pairs of version texts. ChooseNewest gets hand-made entries and two check
 * callbacks, where an empty string accepts an entry and other text is the reason for refusing it.
 * The entries carry distinct line numbers, so the tests recognise a chosen or refused entry by its
 * line.
 */
#include "store/ManifestChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ManifestEntry Line(int line, const std::string& type, const std::string& version, const std::string& url = "m.txt",
                   const std::string& environment = "blocko") {
    ManifestEntry entry;
    entry.deviceType = type;
    entry.url = url;
    entry.version = version;
    entry.environment = environment;
    entry.line = line;
    return entry;
}

std::string Accept(const ManifestEntry&) { return ""; }

TEST(ManifestChoiceTest, VersionsCompareByTheirNumbers) {
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Parts compare as numbers: 1.9 is below 1.10, and 1.01 is below 1.2 because 1 < 2. The
    // twenty-digit pair does not fit in 64 bits, so converting the parts to integers would
    // overflow.
    const Case cases[] = {
        {"1.9", "1.10"}, {"1.2", "1.2.1"}, {"0.99", "1.0"}, {"1.0.0", "2"},
        {"1.2a", "1.2b"}, {"9", "10"}, {"1.01", "1.2"}, {"", "0"}, {"99999999999999999999", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
        EXPECT_LT(CompareVersions(c.lower, c.higher), 0);
        EXPECT_GT(CompareVersions(c.higher, c.lower), 0);
    }
    EXPECT_EQ(CompareVersions("1.02", "1.2"), 0);
    EXPECT_EQ(CompareVersions("2.0", "2.0"), 0);
}

TEST(ManifestChoiceTest, HighestVersionPerDeviceAndEnvironmentInListOrder) {
    const std::vector<ManifestEntry> entries = {
        Line(1, "MOTOR", "1.9"),         Line(2, "BRAIN", "3.0"), Line(3, "MOTOR", "1.10"),
        Line(4, "MOTOR", "2.0", "m.txt", "scriba"), Line(5, "MOTOR", "1.10", "second.txt"), Line(6, "BRAIN", "2.9"),
    };
    const ManifestChoice choice = ChooseNewest(entries, Accept, Accept);
    ASSERT_EQ(choice.chosen.size(), 3u);
    EXPECT_EQ(choice.chosen[0].line, 3) << "of equal versions the first line wins";
    EXPECT_EQ(choice.chosen[1].line, 2);
    EXPECT_EQ(choice.chosen[2].line, 4);
    EXPECT_EQ(choice.usableLines, 6);
    EXPECT_TRUE(choice.refused.empty());
}

TEST(ManifestChoiceTest, RefusedLinesAreNeverChosenAndTheNextLowerOneIs) {
    const std::vector<ManifestEntry> entries = {
        Line(1, "MOTOR", "1.0", "ok.txt"), Line(2, "MOTOR", "2.0", "link.txt"), Line(3, "MOTOR", "3.0", "../up.txt"),
        Line(4, "LED_SENSOR", "1.0", "link.txt"),
    };
    int thoroughChecks = 0;
    const ManifestChoice choice = ChooseNewest(
        entries, [](const ManifestEntry& entry) { return entry.url[0] == '.' ? std::string("climbs") : std::string(); },
        [&](const ManifestEntry& entry) {
            ++thoroughChecks;
            return entry.url == "link.txt" ? std::string("leads out") : std::string();
        });
    ASSERT_EQ(choice.chosen.size(), 1u);
    EXPECT_EQ(choice.chosen[0].line, 1);
    ASSERT_EQ(choice.refused.size(), 3u);
    EXPECT_EQ(choice.refused[0].line, 2) << "told in list order, whichever check refused it";
    EXPECT_EQ(choice.refused[0].reason, "leads out");
    EXPECT_EQ(choice.refused[1].line, 3);
    EXPECT_EQ(choice.refused[1].reason, "climbs");
    EXPECT_EQ(choice.refused[2].line, 4);
    EXPECT_EQ(choice.usableLines, 1);
    EXPECT_EQ(thoroughChecks, 3) << "only lines that would be chosen are checked thoroughly";
}

}  // namespace
