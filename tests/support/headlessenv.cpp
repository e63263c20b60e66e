// Every test program runs headless, also when started by hand: SDL gets its
// offscreen video and dummy audio drivers unless the caller chose others.

#include <cstdlib>

namespace {

const bool gHeadless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

} // namespace
