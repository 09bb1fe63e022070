#pragma once
// Whether an image is fit to be written to a device of its type, decided before anything is
// sent to the device: a refused image never costs the device its firmware.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ImageFault.h"

// Brain images are raw Cortex-M applications written from here on, vector table first.
inline constexpr uint32_t kBrainImageAddress = 0x2800;
// Where the brain's initial stack pointer may point: its RAM.
inline constexpr uint32_t kBrainRamStart = 0x20000000;
inline constexpr uint32_t kBrainRamEnd = 0x20100000;
// The vector table's first two words: initial stack pointer and reset handler.
inline constexpr size_t kVectorTableHead = 8;

// None found when image looks like brain firmware for the area at kBrainImageAddress.
ImageFault BrainImageFault(const uint8_t* image, size_t size);
// "" when image may be written to a device of type (a DeviceType), else why not, worded: the
// brain check above, or the TI-TXT fault with its line for the controller and port devices.
std::string FirmwareImageProblem(int type, const uint8_t* image, size_t size);
