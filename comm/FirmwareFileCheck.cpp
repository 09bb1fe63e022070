#include "comm/FirmwareFileCheck.h"

#include <cstdint>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "comm/FirmwareCheck.h"
#include "store/RegularFile.h"
#include "store/WebDownloader.h"

FirmwareFileVerdict JudgeFirmwareFile(int type, const std::string& path) {
    std::vector<uint8_t> image;
    const FileReadResult read = ReadRegularFile(path, kImageMaxBytes, image);
    if (!read.Ok()) return {FileProblemSentence(read, path), ""};
    const std::string problem = FirmwareImageProblem(type, image.data(), image.size());
    if (problem.empty()) return {};
    return {NotFirmwareSentence(type), problem};
}
