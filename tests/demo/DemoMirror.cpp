#include "tests/demo/DemoMirror.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/DeviceCatalog.h"
#include "tests/sim/BrainFirmware.h"

namespace {

constexpr uint32_t kTextImageAddress = 0xF000;
constexpr size_t kTextImageSize = 192;  // three of the bootloader's 64-byte blocks
constexpr size_t kBrainImageSize = 16 * 1024;

std::string Banner(int type, const std::string& version) {
    return "OKTU KIP DEMO IMAGE, NOT FIRMWARE: " + GetDeviceTypeName(type) + " " + version + "\n";
}

std::string VersionOf(int type) {
    if (type == BRAIN) return kDemoBrainVersion;
    if (type == CONTROLLER) return kDemoControllerVersion;
    return std::to_string(kDemoPortDeviceVersion);
}

// The text image's data bytes: the banner, then a counting pattern.
std::vector<uint8_t> TextImageBytes(int type) {
    const std::string banner = Banner(type, VersionOf(type));
    std::vector<uint8_t> bytes(banner.begin(), banner.end());
    while (bytes.size() < kTextImageSize) bytes.push_back(static_cast<uint8_t>(bytes.size()));
    return bytes;
}

std::string FileName(int type) {
    std::string name = "DEMO-" + GetDeviceTypeName(type) + "-" + VersionOf(type);
    return name + (type == BRAIN ? ".bin" : ".txt");
}

// A file URL for the path: every byte but the unreserved ones and "/" percent-encoded, so a
// temporary folder with spaces or commas still makes one address.
std::string FileUrl(const std::string& path) {
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

void Write(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary);
    file << contents;
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// The vector table the program checks for, then the banner.
std::vector<uint8_t> DemoBrainImage() {
    const std::string banner = Banner(BRAIN, kDemoBrainVersion);
    std::vector<uint8_t> image(8);
    PutVectorTable(image);
    image.insert(image.end(), banner.begin(), banner.end());
    while (image.size() < kBrainImageSize) image.push_back(static_cast<uint8_t>(image.size() * 7));
    return image;
}

std::string DemoTextImage(int type) {
    char line[16];
    std::snprintf(line, sizeof line, "@%04X\n", kTextImageAddress);
    std::string text = line;
    const std::vector<uint8_t> bytes = TextImageBytes(type);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(line, sizeof line, "%02X%c", bytes[i], i % 16 == 15 ? '\n' : ' ');
        text += line;
    }
    // The reset vector names the image's start, where the bootloader starts it.
    if (text.back() != '\n') text += '\n';  // an empty line is not valid image text
    return text + "@FFFE\n00 F0\nq\n";
}

std::map<uint32_t, uint8_t> DemoTextImageFlash(int type) {
    std::map<uint32_t, uint8_t> flash;
    const std::vector<uint8_t> bytes = TextImageBytes(type);
    for (size_t i = 0; i < bytes.size(); ++i) flash[kTextImageAddress + i] = bytes[i];
    return flash;
}

std::string WriteDemoMirror(const std::string& folder) {
    std::string manifest = "# The demo's firmware mirror: made-up images for the simulated brain only.\n";
    for (const CatalogEntry& entry : kCatalog) {
        const std::string path = folder + "/" + FileName(entry.type);
        if (entry.type == BRAIN) {
            const std::vector<uint8_t> image = DemoBrainImage();
            Write(path, std::string(image.begin(), image.end()));
        } else {
            Write(path, DemoTextImage(entry.type));
        }
        // A mirror names its images by their path in its folder.
        manifest += std::string(entry.key) + "," + FileName(entry.type) + "," + VersionOf(entry.type) + "\n";
    }
    Write(folder + "/DEMO-manifest.txt", manifest);
    return FileUrl(folder + "/DEMO-manifest.txt");
}
