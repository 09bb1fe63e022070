#include "comm/FirmwareFileCheck.h"

#include <cstdint>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "comm/FirmwareCheck.h"
#include "store/RegularFile.h"
#include "store/WebDownloader.h"

namespace {

std::string NotFirmwareFor(int type) {
    switch (type) {
        case BRAIN:
            return MadeSentence(
                wxTRANSLATE("This is not Robot Brain firmware: it does not look like a firmware file for the brain."));
        case CONTROLLER:
            return MadeSentence(
                wxTRANSLATE("This is not controller firmware: it does not look like a firmware text file."));
        default:
            // TRANSLATORS: %s is a port device, e.g. "Touch LED".
            return MadeSentence(wxTRANSLATE("This is not %s firmware: it does not look like a firmware text file."),
                                GetDeviceDisplayName(type));
    }
}

}  // namespace

FirmwareFileVerdict JudgeFirmwareFile(int type, const std::string& path) {
    std::vector<uint8_t> image;
    const FileReadResult read = ReadRegularFile(path, kImageMaxBytes, image);
    if (!read.Ok()) return {FileProblemSentence(read, path), ""};
    const std::string problem = FirmwareImageProblem(type, image.data(), image.size());
    if (problem.empty()) return {};
    return {NotFirmwareFor(type), problem};
}
