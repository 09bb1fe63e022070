#include "tests/support/OddDeviceTexts.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/RegressionFiles.h"

std::vector<OddDeviceText> OddDeviceTexts() {
    std::vector<OddDeviceText> texts;
    for (const std::filesystem::path& reported : RegressionFiles("device-texts", ".reported")) {
        std::filesystem::path shown = reported;
        shown.replace_extension(".shown");
        texts.push_back({reported.stem().string(), ReadRegressionFile(reported), ReadRegressionFile(shown)});
    }
    return texts;
}
