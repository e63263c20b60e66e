#pragma once
// Makes chosen display operations fail on demand, so that every device-loss,
// fallback and out-of-memory path of the renderer can be driven from tests.
// Each operation asks the injector first; a rule that fires makes the
// operation return its code without doing anything else. Thread-safe: the
// cursor thread blits under the mouse mutex while the main thread draws.

#include "core/os/display/displayresult.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace os {

enum class TDisplayOp {
    CreateSurface,
    Lock,
    Blt,
    BltFast,
    Flip,
    GetFlipStatus,
    GetBltStatus,
    RestoreSurface,
    RestoreAllSurfaces,
    TestCooperativeLevel,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateDevice,
    BeginScene,
    EndScene,
    Clear,
    SetViewport,
    SetTexture,
    DrawPrimitive,
    DrawIndexedPrimitive,
    CreateTexture,
    LoadTexture,
    Present,
    Count
};

class TFaultInjector {
public:
    // Counts one call of `op` and answers the code it must fail with, or
    // kResultOk to go on.
    TResult Check(TDisplayOp op);

    // The `nth` call from now (1 = the next one) fails once with `code`.
    void FailOnCall(TDisplayOp op, uint32_t nth, TResult code);
    // Every call fails with `code` while `condition` answers true. The
    // condition runs under the injector's lock and must not call back into it.
    void FailWhile(TDisplayOp op, std::function<bool()> condition, TResult code);
    // Every call fails with `code` until cleared.
    void FailAlways(TDisplayOp op, TResult code);
    void Clear(TDisplayOp op);
    void ClearAll();

    // Calls of `op` seen since construction (failed ones included).
    uint32_t CallCount(TDisplayOp op) const;

private:
    struct TRule {
        uint32_t fireAtCall = 0; // 0: condition rule
        std::function<bool()> condition;
        TResult code = kResultOk;
    };
    static constexpr size_t kOps = size_t(TDisplayOp::Count);

    mutable std::mutex mMutex;
    std::array<uint32_t, kOps> mCalls{};
    std::array<std::vector<TRule>, kOps> mRules;
};

} // namespace os
