#include "comm/FirmwareCheck.h"

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "comm/FirmwareImage.h"

namespace {

uint32_t Word(const uint8_t* at) {
    // Little-endian: the bytes 00 00 02 20 give 0x20020000. The cast keeps the top byte from being
    // shifted into the sign bit of an int.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

ImageFault BrainImageFault(const uint8_t* image, size_t size) {
    ImageFault fault;
    fault.size = size;
    if (size < kVectorTableHead) {
        fault.kind = ImageFaultKind::TooShort;
        return fault;
    }
    const uint32_t stackPointer = Word(image);
    if (stackPointer < kBrainRamStart || stackPointer > kBrainRamEnd || stackPointer % 4 != 0) {
        fault.kind = ImageFaultKind::StackOutsideRam;
        fault.value = stackPointer;
        fault.first = kBrainRamStart;
        fault.last = kBrainRamEnd;
        return fault;
    }
    const uint32_t resetHandler = Word(image + 4);
    fault.value = resetHandler;
    if (resetHandler % 2 == 0) {
        fault.kind = ImageFaultKind::ResetHandlerEven;
    } else if (resetHandler < kBrainImageAddress || resetHandler - kBrainImageAddress >= size) {
        fault.kind = ImageFaultKind::ResetOutsideImage;
        fault.first = kBrainImageAddress;
        fault.last = kBrainImageAddress + size - 1;
    }
    return fault;
}

std::string FirmwareImageProblem(int type, const uint8_t* image, size_t size) {
    if (type == BRAIN) return ImageFaultText(BrainImageFault(image, size));
    FirmwareImage parsed;
    ImageFault fault;
    ParseImage(image, size, parsed, fault);
    return ImageFaultText(fault);
}
