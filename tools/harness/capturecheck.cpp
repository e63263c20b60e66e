// Checks a capture against the structure a screen should have, not its
// exact pixels: the picture's size, the mean colour of named regions, texts
// that must stand out of their ground and texts nothing may overlap (the
// lines of tools/harness/capturelayout.h).
//
//   capturecheck CAPTURE.png LAYOUT
//
// Exit status 0 when every line holds; each failure is printed.

#include "core/os/display/pngfile.h"
#include "tools/harness/capturelayout.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: capturecheck CAPTURE.png LAYOUT\n");
        return 2;
    }
    harness::TCapture capture;
    if (!os::ReadPngFile(argv[1], capture.width, capture.height, capture.argb)) {
        std::fprintf(stderr, "capturecheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ifstream layout(argv[2]);
    if (!layout) {
        std::fprintf(stderr, "capturecheck: cannot read %s\n", argv[2]);
        return 2;
    }
    int failures = 0;
    std::string line;
    while (std::getline(layout, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string why;
        if (!harness::CheckLayoutLine(capture, line, why)) {
            std::fprintf(stderr, "capturecheck: %s: %s\n", argv[1], why.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
