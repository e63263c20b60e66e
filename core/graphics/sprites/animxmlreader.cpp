/*
 * Parses an XML animation description into a sequence. ReadAnimationXml finds the sequence element
 * and reads its image, frame list and script parts in turn. ReadFrames sizes the frame vector from
 * a count of frame elements and hands each frame to ReadFrame along with the frame before it, so
 * missing registrations and transforms can be inherited. It then clamps each frame and grows the
 * largest size. Each failure is logged and makes the result false without stopping the remaining
 * parts.
 */
#include "core/graphics/sprites/animxmlreader.h"

#include "core/platform/log.h"
#include "core/platform/xmlnode.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsEmpty(const TString& text)
{
    return text.Length() == 0;
}

// Up to six numbers separated by single blanks, in order; stops at the end
// of the text. Positions not reached keep their values.
void ReadTransform(const TString& text, std::array<float, 6>& transform)
{
    // For "1 0 0 1 5 5" all six slots are set; for "2 3" only slots 0 and 1 are.
    const char* at = text.CStr();
    for (size_t i = 0; i < transform.size(); ++i) {
        transform[i] = static_cast<float>(std::atof(at));
        const char* blank = std::strchr(at, ' ');
        if (!blank)
            return;
        at = blank + 1;
    }
}

void ReadFrame(const TXmlNode& node, const TAnimFrame* previous, TAnimFrame& frame)
{
    frame.mX = node.GetAttribute("x").ToInt();
    frame.mY = node.GetAttribute("y").ToInt();
    frame.mW = node.GetAttribute("w").ToInt();
    frame.mH = node.GetAttribute("h").ToInt();
    frame.mName = node.GetAttribute("name");
    const TString alpha = node.GetAttribute("alpha");
    // A missing alpha means fully opaque, not the 0 a missing number would give.
    frame.mAlpha = IsEmpty(alpha) ? 1.0f : alpha.ToFloat();

    const TString regX = node.GetAttribute("regx");
    // regy is read only alongside regx; a frame with regy alone inherits both values from the
    // previous frame.
    if (!IsEmpty(regX)) {
        frame.mRegX = regX.ToInt();
        frame.mRegY = node.GetAttribute("regy").ToInt();
    } else if (previous) {
        frame.mRegX = previous->mRegX;
        frame.mRegY = previous->mRegY;
    }

    const TString transform = node.GetAttribute("xform");
    // A present but short xform overwrites only the leading slots of the default, not of the
    // previous frame's transform.
    if (!IsEmpty(transform))
        ReadTransform(transform, frame.mTransform);
    else if (previous)
        frame.mTransform = previous->mTransform;

    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        const TXmlNode* child = node.GetChild(i);
        // Children other than anchor elements are ignored, and anchors keep file order.
        if (child->GetName() != TString("anchor"))
            continue;
        TAnimAnchor anchor;
        anchor.mName = child->GetAttribute("name");
        anchor.mX = child->GetAttribute("x").ToInt();
        anchor.mY = child->GetAttribute("y").ToInt();
        frame.mAnchors.push_back(anchor);
    }
}

bool ReadFrames(const TXmlNode& list, TAnimSequence& sequence)
{
    // Counting first lets the vector be sized once, so the pointer to the previous frame passed to
    // ReadFrame stays valid while later frames are filled.
    size_t count = 0;
    for (size_t i = 0; i < list.GetChildCount(); ++i)
        if (list.GetChild(i)->GetName() == TString("frame"))
            ++count;
    if (count == 0) {
        LogMessage("Animation %s does not contain any frames!", sequence.mFileName.CStr());
        return false;
    }
    sequence.mFrames.resize(count);
    size_t index = 0;
    for (size_t i = 0; i < list.GetChildCount(); ++i) {
        const TXmlNode* node = list.GetChild(i);
        if (node->GetName() != TString("frame"))
            continue;
        TAnimFrame& frame = sequence.mFrames[index];
        // The previous frame has already been clamped, so an inherited registration is the clamped
        // one.
        ReadFrame(*node, index > 0 ? &sequence.mFrames[index - 1] : nullptr, frame);
        ClampAnimFrame(frame);
        sequence.NoteFrameSize(frame);
        ++index;
    }
    return true;
}

} // namespace

bool ReadAnimationXml(const TString& path, TAnimSequence& sequence)
{
    const char* file = sequence.mFileName.CStr();
    TXmlNode document;
    document.ParseFile(path.CStr());
    const TXmlNode* root = document.FindChild("sequence");
    if (!root) {
        LogMessage("Animation %s does not contain a sequence node", file);
        return false;
    }
    sequence.mName = root->GetAttribute("name");
    sequence.mSource = root->GetAttribute("source");

    bool ok = true;
    if (const TXmlNode* image = root->FindChild("img")) {
        const TString regX = image->GetAttribute("regx");
        if (!IsEmpty(regX)) {
            sequence.mImageRegX = regX.ToInt();
            sequence.mImageRegY = image->GetAttribute("regy").ToInt();
        }
        sequence.mImageWidth = image->GetAttribute("w").ToInt();
        sequence.mImageHeight = image->GetAttribute("h").ToInt();
        sequence.mImageName = image->GetAttribute("name");
        sequence.mMaskName = image->GetAttribute("mask");
    } else {
        LogMessage("Animation %s does not contain an img node", file);
        ok = false;
    }

    if (const TXmlNode* list = root->FindChild("framelist")) {
        if (!ReadFrames(*list, sequence))
            ok = false;
    } else {
        LogMessage("Animation %s does not contain a framelist node", file);
        ok = false;
    }

    if (const TXmlNode* script = root->FindChild("script")) {
        const TString text = script->GetAttribute("luascript");
        // A non-empty luascript attribute wins over the element's text.
        sequence.mScript = IsEmpty(text) ? script->GetText() : text;
    } else {
        // This also runs after a failed frame list, so the count may be 0 and DoAnim then only
        // sets the delay.
        sequence.mScript = MakeDefaultAnimationScript(sequence.GetFrameCount());
    }
    return ok;
}
