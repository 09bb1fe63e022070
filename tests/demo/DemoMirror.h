#pragma once
// The demo's firmware mirror: a manifest on disk and the images it names, one per kind of
// device. The images are made up for the simulated devices: each starts with the words
// "OKTU KIP DEMO IMAGE" and holds no program. The simulated brain takes a device as
// updated only when its flash holds exactly the demo image of its kind.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The versions the mirror offers; the demo brain starts with older ones where it says so.
inline constexpr const char* kDemoBrainVersion = "1.22";
inline constexpr uint8_t kDemoBrainMinor = 22;
inline constexpr const char* kDemoControllerVersion = "1.06";
inline constexpr uint8_t kDemoControllerMinor = 6;
inline constexpr uint8_t kDemoPortDeviceVersion = 9;

// The brain's image: raw bytes for its DFU boot loader.
std::vector<uint8_t> DemoBrainImage();
// The text image of the controller or of a port device, and the flash it leaves behind.
std::string DemoTextImage(int type);
// The bytes the bootloader keeps (the reset vector is not among them: it starts the program).
std::map<uint32_t, uint8_t> DemoTextImageFlash(int type);

// Writes the manifest and the images into folder (which must exist); returns the
// manifest's file URL.
std::string WriteDemoMirror(const std::string& folder);
