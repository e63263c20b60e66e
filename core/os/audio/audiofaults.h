#pragma once
// Makes chosen audio operations fail on demand, so that the sound code's
// no-device, failed-buffer and failed-lock paths can be driven from tests.
// Process-wide, because device creation is one of the operations: every
// operation asks it first, and a pending failure makes the operation return
// that code without doing anything else. Thread-safe.

#include "core/os/audio/audiotypes.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace os {

enum class TAudioOp {
    CreateDevice,
    CreatePrimaryBuffer,
    SetPrimaryFormat,
    CreateBuffer,
    Lock,
    Unlock,
    Play,
    Stop,
    GetCurrentPosition,
    SetVolume,
    GetStatus,
    Restore,
    Count
};

class TAudioFaults {
public:
    // Counts one call of `op` and answers the code it must fail with, or
    // kAudioOk to go on.
    TAudioResult Check(TAudioOp op);

    // The next `times` calls of `op` fail with `code`; times 0 makes every
    // call fail until Clear.
    void Fail(TAudioOp op, TAudioResult code, uint32_t times = 1);
    // Drops every pending failure and zeroes the call counts.
    void Clear();
    // Calls of `op` since the last Clear, failed ones included.
    uint32_t Calls(TAudioOp op) const;

private:
    struct TPending {
        TAudioResult code = kAudioOk;
        uint32_t left = 0;
        bool always = false;
    };
    static constexpr size_t kOps = size_t(TAudioOp::Count);

    mutable std::mutex mMutex;
    std::array<uint32_t, kOps> mCalls{};
    std::array<TPending, kOps> mPending{};
};

TAudioFaults& AudioFaults();

} // namespace os
