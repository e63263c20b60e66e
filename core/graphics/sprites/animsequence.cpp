/*
 * Helpers for animation descriptions: tracking the largest frame size, clamping a frame's pixel
 * values and building the default script.
 */
#include "core/graphics/sprites/animsequence.h"

#include <algorithm>

void TAnimSequence::NoteFrameSize(const TAnimFrame& frame)
{
    mLargestWidth = std::max(mLargestWidth, frame.mW);
    mLargestHeight = std::max(mLargestHeight, frame.mH);
}

void ClampAnimFrame(TAnimFrame& frame)
{
    // Only the pixel fields and anchors are clamped; transform and alpha stay as read.
    for (int* field : {&frame.mX, &frame.mY, &frame.mW, &frame.mH, &frame.mRegX, &frame.mRegY})
        *field = std::clamp(*field, -kAnimFrameLimit, kAnimFrameLimit);
    for (TAnimAnchor& anchor : frame.mAnchors) {
        anchor.mX = std::clamp(anchor.mX, -kAnimFrameLimit, kAnimFrameLimit);
        anchor.mY = std::clamp(anchor.mY, -kAnimFrameLimit, kAnimFrameLimit);
    }
}

// For 3 frames the result holds "    frames{1,2,3};"; for 0 or fewer, DoAnim only sets the delay.
TString MakeDefaultAnimationScript(int frameCount)
{
    TString script("function DoAnim()\n    delay(60);\n");
    if (frameCount > 0) {
        script += "    frames{";
        for (int i = 1; i <= frameCount; ++i) {
            if (i > 1)
                script += ',';
            script += TString::Format("%d", i);
        }
        script += "};\n";
    }
    script += "end\n";
    return script;
}
