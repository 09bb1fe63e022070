#include "comm/FirmwareCheck.h"

#include <cstdio>

#include "app/DeviceCatalog.h"
#include "comm/FirmwareImage.h"

namespace {

uint32_t Word(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

std::string Format(const char* format, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

std::string BrainImageProblem(const uint8_t* image, size_t size) {
    if (size < kVectorTableHead)
        return Format("it is only %lu bytes long, too short to start with a vector table", size);
    const uint32_t stackPointer = Word(image);
    if (stackPointer < kBrainRamStart || stackPointer > kBrainRamEnd || stackPointer % 4 != 0)
        return Format("its initial stack pointer 0x%08lX does not lie in the Robot Brain's RAM "
                      "(0x%08lX to 0x%08lX, word aligned)",
                      stackPointer, kBrainRamStart, kBrainRamEnd);
    const uint32_t resetHandler = Word(image + 4);
    if (resetHandler % 2 == 0)
        return Format("its reset handler 0x%08lX is not a Thumb address (odd)", resetHandler);
    if (resetHandler < kBrainImageAddress || resetHandler - kBrainImageAddress >= size)
        return Format("its reset handler 0x%08lX lies outside the image (0x%08lX to 0x%08lX)", resetHandler,
                      kBrainImageAddress, kBrainImageAddress + size - 1);
    return "";
}

std::string FirmwareImageProblem(int type, const uint8_t* image, size_t size) {
    if (type == BRAIN) return BrainImageProblem(image, size);
    FirmwareImage parsed;
    ImageFault fault;
    return ParseImage(image, size, parsed, fault) == kImageParsed ? "" : fault.Text();
}
