#pragma once
// A mouse-pointer image made from 32-bit pixels, for the system pointer
// over the main window.

#include <cstdint>
#include <memory>

namespace os {

// The system's pointer object; only the window layer looks inside.
struct TNativeCursor;

class TCursor {
public:
    // Largest pointer image accepted, per side.
    static constexpr int kMaxSize = 256;

    // `pixels` holds `height` rows of `width` pixels, `stride` bytes apart,
    // each pixel the bytes blue, green, red, alpha. The hot spot is clamped
    // into the image. Null (with a failure line) for a bad size or stride,
    // or when the system cannot make pointers (headless drivers).
    static std::unique_ptr<TCursor> FromPixels(const uint8_t* pixels, int width, int height, int stride,
                                               int hotX, int hotY);

    ~TCursor();
    TCursor(const TCursor&) = delete;
    TCursor& operator=(const TCursor&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetHotX() const { return mHotX; }
    int GetHotY() const { return mHotY; }
    TNativeCursor* GetNativeCursor() const { return mCursor; }

private:
    TCursor() = default;

    TNativeCursor* mCursor = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    int mHotX = 0;
    int mHotY = 0;
};

} // namespace os
