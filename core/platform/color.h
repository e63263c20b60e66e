#pragma once
// Colours: TColor is four floats, each meant to lie in 0 to 1; TColor32 is
// the packed form vertices carry, alpha in bits 24-31, red 16-23, green 8-15
// and blue 0-7.

#include <cstdint>

struct TColor {
    // Zero until set: callers choose their own starting colour.
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    TColor() = default;
    TColor(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    TColor(const TColor& other) = default;
    TColor& operator=(const TColor& other)
    {
        if (this != &other)
            Set(other.red, other.green, other.blue, other.alpha);
        return *this;
    }

    void Set(float r, float g, float b, float a)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }

    // True when any component differs; a NaN component always differs.
    bool operator!=(const TColor& other) const
    {
        return red != other.red || green != other.green || blue != other.blue || alpha != other.alpha;
    }
};

// Sets the colour from 0..255 components: each, taken as unsigned, over 255.
void SetColorBytes(TColor& colour, int red, int green, int blue, int alpha);

class TColor32 {
public:
    // Transparent black.
    TColor32() = default;
    explicit TColor32(uint32_t value) : mValue(value) {}
    // Red, green, blue, alpha in that order; each contributes its low 8 bits.
    TColor32(int red, int green, int blue, int alpha)
        : mValue((Byte(alpha) << 24) | (Byte(red) << 16) | (Byte(green) << 8) | Byte(blue))
    {
    }
    // Each component times 255, truncated toward zero. Components are not
    // clamped: one outside 0 to 1 spills into its neighbours' bits.
    explicit TColor32(const TColor& color);

    uint32_t Value() const { return mValue; }

    int GetAlpha() const { return static_cast<int>((mValue >> 24) & 0xFF); }
    int GetRed() const { return static_cast<int>((mValue >> 16) & 0xFF); }
    int GetGreen() const { return static_cast<int>((mValue >> 8) & 0xFF); }
    int GetBlue() const { return static_cast<int>(mValue & 0xFF); }

    // Replace one channel with the low 8 bits of the argument.
    void SetAlpha(int alpha) { SetByte(24, alpha); }
    void SetRed(int red) { SetByte(16, red); }
    void SetGreen(int green) { SetByte(8, green); }
    void SetBlue(int blue) { SetByte(0, blue); }

    bool operator==(const TColor32& other) const { return mValue == other.mValue; }

private:
    static uint32_t Byte(int v) { return static_cast<uint32_t>(v) & 0xFF; }
    void SetByte(int shift, int v) { mValue = (mValue & ~(0xFFu << shift)) | (Byte(v) << shift); }

    uint32_t mValue = 0;
};
