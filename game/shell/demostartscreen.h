#pragma once
// The demo's start screen, shown until the window scripts and the
// main-loop script land: three pictures, one of each image format the
// engine reads, at fixed places on the screen root's black background, two
// lines of outlined text, one in the built-in font and one in the game's
// named font, drawn by the vector drawer, and an animated decoration beside
// the pictures.

#include <memory>

class TAnimatedSprite;
class TWindowManager;

struct TDemoPicture {
    // Texture name, and the picture's centre in display pixels.
    const char* name;
    int x;
    int y;
};

// A PNG, a JPEG that takes its alpha from "demo/moth.mask.png", and a JPEG
// 2000 image, side by side across the middle of the 800 x 600 display.
inline constexpr TDemoPicture kDemoPictures[] = {
    {"demo/tile.png", 200, 300},
    {"demo/moth.jpg", 400, 300},
    {"demo/lantern.jp2", 600, 300},
};

struct TDemoText {
    // Font name ("__DEFAULT" is the built-in font), the text, the font size
    // in pixels and the baseline's y; each line is centred across the
    // screen in its fill colour (red, green, blue bytes) with a one-pixel
    // outline in the outline colour.
    const char* font;
    const char* text;
    int size;
    int baseline;
    unsigned fill;
    unsigned outline;
};

// Above the pictures.
inline constexpr TDemoText kDemoTexts[] = {
    {"fonts/clarendon.mvec", "Hollowmere", 56, 120, 0xF0D890, 0x8A3A12},
    {"__DEFAULT", "A hidden-object adventure \u2014 demo", 24, 180, 0xE8ECF4, 0x3A5A90},
};

// A will-o'-the-wisp sprite sheet played in a loop, its centre here.
inline constexpr TDemoPicture kDemoDecoration = {"demo/wisp", 730, 300};

// Loads the pictures, the fonts and the decoration and has the window
// manager draw them in every frame, and again whenever the decoration moves
// on. A picture that does not load is left out (the loader logs why); the
// text waits for the vector drawer, which the first display switch makes.
void InstallDemoStartScreen(TWindowManager& windows);
// Drops the drawing and with it the pictures.
void RemoveDemoStartScreen(TWindowManager& windows);
// The playing decoration while the start screen is installed; else empty.
std::shared_ptr<TAnimatedSprite> GetDemoDecoration();
