#pragma once
// Result codes of the software display device. The values are the ones the
// engine logs and compares against, so they keep the numbering the engine's
// display code was written for: 0 is success, failures have the top bit set.

#include <cstdint>

namespace os {

using TResult = uint32_t;

constexpr TResult kResultOk = 0;
constexpr TResult kResultFail = 0x80004005;
constexpr TResult kResultNotImplemented = 0x80004001;
constexpr TResult kResultPointer = 0x80004003;
constexpr TResult kResultInvalidParams = 0x80070057;
constexpr TResult kResultOutOfMemory = 0x8007000E;

constexpr TResult kResultInvalidObject = 0x88760082;
constexpr TResult kResultInvalidRect = 0x88760096;
constexpr TResult kResultNoExclusiveMode = 0x887600E1;
constexpr TResult kResultNotFound = 0x887600FF;
constexpr TResult kResultOutOfVideoMemory = 0x8876017C;
constexpr TResult kResultSurfaceBusy = 0x887601AE;
constexpr TResult kResultSurfaceLost = 0x887601C2;
constexpr TResult kResultWasStillDrawing = 0x8876021C;
constexpr TResult kResultNoPaletteAttached = 0x8876023C;
constexpr TResult kResultExclusiveModeAlreadySet = 0x88760245;
constexpr TResult kResultNotLocked = 0x88760248;
constexpr TResult kResultWrongMode = 0x8876024B;
constexpr TResult kResultUnsupportedMode = 0x8876024E;
// Blits the device does not perform (the caller takes its own copy path).
constexpr TResult kResultUnsupported = kResultNotImplemented;

constexpr TResult kResultSceneInScene = 0x887602E1;
constexpr TResult kResultSceneNotInScene = 0x887602E2;
constexpr TResult kResultSceneEndFailed = 0x887602E3;
constexpr TResult kResultSurfaceNotInVideoMemory = 0x887602F8;
constexpr TResult kResultInvalidPrimitiveType = 0x887602EC;
constexpr TResult kResultInvalidVertexFormat = 0x887602ED;

constexpr bool Failed(TResult r)
{
    return (r & 0x80000000u) != 0;
}
constexpr bool Succeeded(TResult r)
{
    return !Failed(r);
}

// Short constant-like name of a code ("SURFACELOST"), or "UNKNOWN".
const char* ResultName(TResult r);

} // namespace os
