#pragma once
// The image library (ImageMagick through Magick++), which this program uses
// for layered PSD scenes only. It is set up once per process: initialised,
// then held to the program's own security policy (policy.xml beside this
// file, compiled in) and resource limits, so that a hostile scene file can
// neither make it run, read, write or delete anything nor make it allocate
// without bound.

#include <cstdint>

class TMagickLibrary {
public:
    // Largest width or height of an image the library takes.
    static constexpr uint64_t kMaxSide = 8192;
    // Largest number of pixels of one image.
    static constexpr uint64_t kMaxArea = 64'000'000;
    // Largest number of images in one file.
    static constexpr uint64_t kMaxImages = 1024;

    // Initialises the library, installs the policy and sets the limits. The
    // first call does the work (and logs a failure); every call answers
    // whether the library may be used. Safe from any thread; the program
    // calls it at start-up, and every user of the library before its
    // first call into it.
    static bool Initialize();
};
