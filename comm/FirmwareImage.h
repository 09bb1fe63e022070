#pragma once
// A controller or port-device firmware image, parsed from its TI-TXT hex text:
//   @F000
//   31 40 00 03 B2 40
//   @FFFE
//   00 F0
//   q
// Lines end in LF, CR LF or CR; pairs are separated by runs of spaces or tabs; blank lines
// and white space around any line are allowed. Anything else refuses the whole file, so
// that no byte the file does not hold is ever sent to a device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ImageFault.h"

// The devices behind the brain have a 16-bit address space.
inline constexpr uint32_t kHighestImageAddress = 0xFFFF;
inline constexpr size_t kMaxSegmentSize = kHighestImageAddress + 1;

struct FirmwareSegment {
    uint32_t address = 0;
    std::vector<uint8_t> data;  // from address onwards, never past kHighestImageAddress
};

// Segments keep file order; they never overlap.
struct FirmwareImage {
    std::vector<FirmwareSegment> segments;
    size_t TotalBytes() const;
};

inline constexpr int kImageParsed = 0;
inline constexpr int kImageInvalid = -1;

// kImageParsed with image replaced by the file's segments, or kImageInvalid with image
// empty and fault saying why (its line, what is wrong there). A file without a single data
// byte is invalid.
int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image);
int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image, ImageFault& fault);
