// Every input that once broke the program, kept by name under tests/data/regressions/, with the
// outcome it must have.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "app/FailureSentences.h"
#include "app/ShownSerialNumber.h"
#include "comm/FirmwareImage.h"
#include "store/ManifestParser.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/RegressionFiles.h"

namespace {

// One line of a kind's outcomes.tsv: file, outcome and its two details, tab-separated. Lines
// starting with # are comments.
struct Outcome {
    std::string outcome;
    std::string first;
    std::string second;
};

std::map<std::string, Outcome> Outcomes(const std::string& kind) {
    std::map<std::string, Outcome> outcomes;
    std::istringstream lines(ReadRegressionFile(RegressionFolder(kind) / "outcomes.tsv"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file;
        Outcome outcome;
        std::getline(fields, file, '\t');
        std::getline(fields, outcome.outcome, '\t');
        std::getline(fields, outcome.first, '\t');
        std::getline(fields, outcome.second);
        outcomes[file] = outcome;
    }
    return outcomes;
}

// Runs check on each .txt file of the kind with its line of outcomes.tsv; a file without a line,
// or a line without its file, fails the test.
void CheckEach(const std::string& kind, const std::function<void(const std::string&, const Outcome&)>& check) {
    std::map<std::string, Outcome> outcomes = Outcomes(kind);
    for (const std::filesystem::path& file : RegressionFiles(kind, ".txt")) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const auto expected = outcomes.find(name);
        if (expected == outcomes.end()) {
            ADD_FAILURE() << "the file has no line in outcomes.tsv";
            continue;
        }
        check(ReadRegressionFile(file), expected->second);
        outcomes.erase(expected);
    }
    for (const auto& [name, outcome] : outcomes) ADD_FAILURE() << "outcomes.tsv names " << name << ", which is missing";
}

// A TI-TXT image is refused whole, naming the line and the reason, or read into its segments.
TEST(RegressionFilesTest, TiTxtImagesHaveTheirOutcome) {
    CheckEach("titxt", [](const std::string& text, const Outcome& expected) {
        FirmwareImage image;
        ImageFault fault;
        const int result = ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image, fault);
        if (expected.outcome == "refused") {
            EXPECT_EQ(result, kImageInvalid);
            EXPECT_TRUE(image.segments.empty());
            EXPECT_EQ(fault.line, std::stoi(expected.first));
            const std::string reason = ImageFaultText(fault);
            EXPECT_NE(reason.find(expected.second), std::string::npos) << reason;
        } else {
            ASSERT_EQ(expected.outcome, "accepted");
            EXPECT_EQ(result, kImageParsed) << ImageFaultText(fault);
            EXPECT_EQ(image.segments.size(), std::stoul(expected.first));
            EXPECT_EQ(image.TotalBytes(), std::stoul(expected.second));
        }
    });
}

// A firmware list's line that holds a control character is refused with its number, and the
// list's other lines are still read.
TEST(RegressionFilesTest, FirmwareListsHaveTheirOutcome) {
    CheckEach("manifests", [](const std::string& text, const Outcome& expected) {
        const ParsedManifest manifest = ParseManifest(text);
        EXPECT_EQ(std::to_string(manifest.entries.size()), expected.outcome);
        std::string refused;
        for (const ManifestRefusal& refusal : manifest.refusals)
            refused += (refused.empty() ? "" : ",") + std::to_string(refusal.line);
        EXPECT_EQ(refused.empty() ? "-" : refused, expected.first);
        EXPECT_EQ(manifest.refusals.empty() ? "-" : manifest.refusals.front().reason, expected.second);
    });
}

// What a device reports is shown as valid text (the outputs themselves are tested with the same
// files where they are made).
TEST(RegressionFilesTest, DeviceTextsAreShownEscaped) {
    for (const OddDeviceText& odd : OddDeviceTexts()) {
        SCOPED_TRACE(odd.name);
        EXPECT_FALSE(odd.shown.empty()) << "the .shown file is missing";
        EXPECT_EQ(SerialNumberText(odd.reported), odd.shown);
    }
}

}  // namespace
