#pragma once
// A controller or port-device firmware image, parsed from its TI-TXT hex text:
//   @F000
//   31 40 00 03 B2 40
//   @FFFE
//   00 F0
//   q
// Segments keep file order; they are not sorted, merged or checked for overlap.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kMaxSegmentSize = 65536;
// Longer lines are cut here and their rest read as the next line.
inline constexpr size_t kMaxLineLength = 1023;

struct FirmwareSegment {
    uint32_t address = 0;
    std::vector<uint8_t> data;  // at most kMaxSegmentSize bytes, from address onwards
};

struct FirmwareImage {
    std::vector<FirmwareSegment> segments;
    size_t TotalBytes() const;
};

inline constexpr int kImageParsed = 0;
inline constexpr int kImageInvalid = -1;

// kImageParsed with image replaced by the file's segments, or kImageInvalid (image then
// holds what was read before the fault). An empty input is a valid, empty image.
int ParseImage(const uint8_t* bytes, size_t size, FirmwareImage& image);
