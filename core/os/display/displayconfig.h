#pragma once
// What the software display pretends to be: its adapters, their display
// modes and identifiers, the devices and formats it offers, the video-memory
// budget and the desktop it runs on. Tests configure odd machines (several
// adapters, little memory, no 32-bit modes, weak devices) through it.

#include "core/os/display/devicestate.h"
#include "core/os/display/pixelformat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {

struct TDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refreshHz = 0;
    bool operator==(const TDisplayMode&) const = default;
};

struct TDeviceIdentifier {
    std::string driver;
    std::string description;
    uint64_t driverVersion = 0; // high and low 32-bit halves
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    TGuid guid{};
};

struct TAdapterInfo {
    // The primary adapter is listed without a GUID (all zero, hasGuid false).
    TGuid guid{};
    bool hasGuid = false;
    std::string name;
    std::string description;
    TDeviceIdentifier identifier;
    std::vector<TDisplayMode> modes;
    // Video memory in bytes; the budget surfaces in video memory count
    // against. Configured machines state it; the default configuration
    // gives SoftwareVideoMemory().
    uint64_t videoMemory = 64ull << 20;
};

struct TDisplayConfig {
    std::vector<TAdapterInfo> adapters;
    std::vector<TDeviceCaps> devices;
    std::vector<TPixelFormat> textureFormats;
    std::vector<TPixelFormat> zBufferFormats;
    // The desktop the program starts on.
    TDisplayMode desktop{1024, 768, 32, 60};
};

// What a software adapter reports as its video memory: its surfaces live in
// the process's own memory, so the budget is the machine's memory (less when
// the process's address space is limited), and only real exhaustion runs out.
uint64_t SoftwareVideoMemory();

// One primary adapter offering, at 16 and 32 bits, the sizes SDL lists for
// the first screen and the desktop's size (when the video subsystem is up)
// plus the usual sizes from 640 x 480 to 1920 x 1080; one hardware-
// rasterising device; the six colour formats as texture formats; Z16, Z24X8
// and Z32; SoftwareVideoMemory() of video memory.
TDisplayConfig MakeDefaultDisplayConfig();

} // namespace os
