#pragma once
// The description of an animation: the frames of a sprite sheet with their
// registration points, optional transforms, alphas and named anchors, and
// the text of the script that plays them. Filled once by one of the two
// readers (animxmlreader.h, anmreader.h); afterwards only the current frame
// changes.

#include "core/platform/tstring.h"

#include <array>
#include <vector>

// A named point of a frame, kept for the game; the engine does not use it.
struct TAnimAnchor {
    TString mName;
    int mX = 0;
    int mY = 0;
};

struct TAnimFrame {
    // mTransform[0] holding this means the frame has no transform.
    static constexpr float kNoTransform = -10000000.0f;

    TString mName;
    // The frame's rectangle in the sheet, in pixels.
    int mX = 0;
    int mY = 0;
    int mW = 0;
    int mH = 0;
    // The point of the frame, from its top-left corner, that lands on the
    // sprite's position.
    int mRegX = 0;
    int mRegY = 0;
    std::vector<TAnimAnchor> mAnchors;
    // a, b, c, d, e, f: x' = a x + c y + e, y' = b x + d y + f in frame space.
    std::array<float, 6> mTransform{kNoTransform, 0, 0, 0, 0, 0};
    float mAlpha = 1.0f;

    bool HasTransform() const { return mTransform[0] != kNoTransform; }
};

struct TAnimSequence {
    TString mName;
    TString mSource; // stored only
    // The name the texture was made with; names the file and the log lines.
    TString mFileName;
    TString mImageName;
    TString mMaskName; // empty: none
    // The animation file's folder with its trailing separator; may be empty.
    TString mFolder;
    TString mScript;
    int mLargestWidth = 0;
    int mLargestHeight = 0;
    // Index of the frame drawn; -1 draws nothing.
    int mCurrentFrame = 0;
    // Image-level values of the description, stored only.
    int mImageRegX = 0;
    int mImageRegY = 0;
    int mImageWidth = 0;
    int mImageHeight = 0;
    std::vector<TAnimFrame> mFrames;

    int GetFrameCount() const { return int(mFrames.size()); }
    bool IsFrame(int index) const { return index >= 0 && index < GetFrameCount(); }
    // Grows the largest frame size to cover `frame`.
    void NoteFrameSize(const TAnimFrame& frame);
};

// Frame positions, sizes, registration points and anchors are pixels of a
// sheet; values beyond this either way are clamped when a description is
// read, so that the sums the drawing and bounds code forms (x + w, w - regx,
// differences of registrations) stay far inside int.
constexpr int kAnimFrameLimit = 1 << 20;
void ClampAnimFrame(TAnimFrame& frame);

// The script of a description without one: DoAnim shows every frame once,
// 60 ms each ("function DoAnim()", "    delay(60);", "    frames{1,...,N};"
// when there are frames, "end", each line ending in a line feed).
TString MakeDefaultAnimationScript(int frameCount);
