#pragma once
// Brain images for tests, benchmarks and the demo: the program writes only what looks like
// a Cortex-M application for the area at 0x2800, so each starts with a plausible vector
// table (initial stack pointer in RAM, odd reset handler inside the image).

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kSimBrainStackTop = 0x20008000;
inline constexpr uint32_t kSimBrainImageAddress = 0x2800;

// Writes the table over the first 8 bytes of image, which must be longer than that; the
// reset handler points just past the table.
inline void PutVectorTable(std::vector<uint8_t>& image) {
    const uint32_t words[2] = {kSimBrainStackTop, kSimBrainImageAddress + 8 + 1};
    for (size_t w = 0; w < 2; ++w)
        for (size_t b = 0; b < 4; ++b) image.at(w * 4 + b) = static_cast<uint8_t>(words[w] >> (8 * b));
}

// size bytes (more than 8) of a pattern that differs from block to block, after the table.
inline std::vector<uint8_t> SimBrainImage(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 31 + i / 1021);
    PutVectorTable(image);
    return image;
}
