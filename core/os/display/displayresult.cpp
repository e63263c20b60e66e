/*
 * Turns result codes into short constant-like names for log lines by a linear search of a fixed
 * table.
 */
#include "core/os/display/displayresult.h"

#include <iterator>

namespace os {
namespace {

struct TResultName {
    TResult code;
    const char* name;
};

// The search takes the first match, so order does not matter while codes are distinct.
// kResultUnsupported has the same value as kResultNotImplemented and therefore prints as
// "UNSUPPORTED".
constexpr TResultName kNames[] = {
    {kResultOk, "OK"},
    {kResultFail, "FAIL"},
    {kResultNotImplemented, "UNSUPPORTED"},
    {kResultPointer, "POINTER"},
    {kResultInvalidParams, "INVALIDPARAMS"},
    {kResultOutOfMemory, "OUTOFMEMORY"},
    {kResultInvalidObject, "INVALIDOBJECT"},
    {kResultInvalidRect, "INVALIDRECT"},
    {kResultNoExclusiveMode, "NOEXCLUSIVEMODE"},
    {kResultNotFound, "NOTFOUND"},
    {kResultOutOfVideoMemory, "OUTOFVIDEOMEMORY"},
    {kResultSurfaceBusy, "SURFACEBUSY"},
    {kResultSurfaceLost, "SURFACELOST"},
    {kResultWasStillDrawing, "WASSTILLDRAWING"},
    {kResultNoPaletteAttached, "NOPALETTEATTACHED"},
    {kResultExclusiveModeAlreadySet, "EXCLUSIVEMODEALREADYSET"},
    {kResultNotLocked, "NOTLOCKED"},
    {kResultWrongMode, "WRONGMODE"},
    {kResultUnsupportedMode, "UNSUPPORTEDMODE"},
    {kResultSceneInScene, "SCENE_IN_SCENE"},
    {kResultSceneNotInScene, "SCENE_NOT_IN_SCENE"},
    {kResultSceneEndFailed, "SCENE_END_FAILED"},
    {kResultSurfaceNotInVideoMemory, "SURFACENOTINVIDMEM"},
    {kResultInvalidPrimitiveType, "INVALIDPRIMITIVETYPE"},
    {kResultInvalidVertexFormat, "INVALIDVERTEXFORMAT"},
};

} // namespace

const char* ResultName(TResult r)
{
    for (const TResultName& n : kNames)
        if (n.code == r)
            return n.name;
    // Any code not listed, including success codes other than kResultOk, prints as "UNKNOWN".
    return "UNKNOWN";
}

} // namespace os
