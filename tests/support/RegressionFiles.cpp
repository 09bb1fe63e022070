#include "tests/support/RegressionFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

std::filesystem::path RegressionFolder(const std::string& kind) { return std::filesystem::path(OKTU_REGRESSIONS_DIR) / kind; }

std::vector<std::filesystem::path> RegressionFiles(const std::string& kind, const std::string& extension) {
    const std::filesystem::path folder = RegressionFolder(kind);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << "no " << extension << " file in " << folder;
    return files;
}

std::string ReadRegressionFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << file;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
