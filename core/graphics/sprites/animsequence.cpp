#include "core/graphics/sprites/animsequence.h"

#include <algorithm>

void TAnimSequence::NoteFrameSize(const TAnimFrame& frame)
{
    mLargestWidth = std::max(mLargestWidth, frame.mW);
    mLargestHeight = std::max(mLargestHeight, frame.mH);
}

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
