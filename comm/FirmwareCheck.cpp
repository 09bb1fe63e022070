/*
 * Decides from the bytes alone whether an image is fit for its device. Brain images have the first
 * two words of their vector table tested, and other types go through the TI-TXT parser, whose
 * result is discarded.
 */
#include "comm/FirmwareCheck.h"

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "comm/FirmwareImage.h"

namespace {

uint32_t Word(const uint8_t* at) {
    // Little-endian: the bytes 00 00 02 20 give 0x20020000. The cast keeps the top byte from being
    // shifted into the sign bit of an int.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

std::string BrainImageProblem(const uint8_t* image, size_t size) {
    if (size < kVectorTableHead)
        return MadeSentence(wxTRANSLATE("it is only %lu bytes long, too short to start with a vector table"),
                            static_cast<unsigned long>(size));
    const uint32_t stackPointer = Word(image);
    // kBrainRamEnd itself is allowed, because a Cortex-M stack moves down before it stores.
    if (stackPointer < kBrainRamStart || stackPointer > kBrainRamEnd || stackPointer % 4 != 0)
        return MadeSentence(wxTRANSLATE("its initial stack pointer 0x%1$08lX does not lie in the Robot Brain's RAM "
                                        "(0x%2$08lX to 0x%3$08lX, word aligned)"),
                            static_cast<unsigned long>(stackPointer), static_cast<unsigned long>(kBrainRamStart),
                            static_cast<unsigned long>(kBrainRamEnd));
    const uint32_t resetHandler = Word(image + 4);
    if (resetHandler % 2 == 0)
        return MadeSentence(wxTRANSLATE("its reset handler 0x%08lX is not a Thumb address (odd)"),
                            static_cast<unsigned long>(resetHandler));
    // The first test keeps the subtraction from wrapping. For 0x100 bytes, 0x2801 has offset 1 and
    // passes, while 0x2901 has offset 0x101 and is refused.
    if (resetHandler < kBrainImageAddress || resetHandler - kBrainImageAddress >= size)
        return MadeSentence(wxTRANSLATE("its reset handler 0x%1$08lX lies outside the image (0x%2$08lX to 0x%3$08lX)"),
                            static_cast<unsigned long>(resetHandler), static_cast<unsigned long>(kBrainImageAddress),
                            static_cast<unsigned long>(kBrainImageAddress + size - 1));
    return "";
}

std::string FirmwareImageProblem(int type, const uint8_t* image, size_t size) {
    if (type == BRAIN) return BrainImageProblem(image, size);
    FirmwareImage parsed;
    ImageFault fault;
    return ParseImage(image, size, parsed, fault) == kImageParsed ? "" : fault.Text();
}
