// TI-TXT firmware images as a controller or port device update reads them from a file or
// from the store: any bytes must parse or be refused without a fault.
#include <cstdint>
#include <cstdlib>

#include "comm/FirmwareImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FirmwareImage image;
    if (ParseImage(data, size, image) != kImageParsed) return 0;
    // A segment never holds more than the device's address space.
    for (const FirmwareSegment& segment : image.segments)
        if (segment.data.size() > kMaxSegmentSize) std::abort();
    return 0;
}
