#pragma once
// The demo's start screen, shown until the window tree and the main-loop
// script land: three pictures, one of each image format the engine reads,
// at fixed places on the black screen, and an animated decoration beside
// them.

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

// A will-o'-the-wisp sprite sheet played in a loop, its centre here.
inline constexpr TDemoPicture kDemoDecoration = {"demo/wisp", 730, 300};

// Loads the pictures and the decoration and has the window manager draw
// them in every frame, and again whenever the decoration moves on. A
// picture that does not load is left out (the loader logs why).
void InstallDemoStartScreen(TWindowManager& windows);
// Drops the drawing and with it the pictures.
void RemoveDemoStartScreen(TWindowManager& windows);
// The playing decoration while the start screen is installed; else empty.
std::shared_ptr<TAnimatedSprite> GetDemoDecoration();
