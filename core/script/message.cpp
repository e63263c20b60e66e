/*
 * Keeps a table of living windows with their serial numbers; a message stores both and reads its
 * target back only while address and serial still match.
 */
#include "core/script/message.h"

#include <unordered_map>

namespace {

// Living windows by address, with the serial number each was made with.
std::unordered_map<const TWindow*, uint32_t>& Targets()
{
    static std::unordered_map<const TWindow*, uint32_t> targets;
    return targets;
}

} // namespace

void RegisterMessageTarget(const TWindow* window, uint32_t serial)
{
    Targets()[window] = serial;
}

void UnregisterMessageTarget(const TWindow* window)
{
    Targets().erase(window);
}

TWindow* TMessage::GetTarget() const
{
    if (!mTarget)
        return nullptr;
    auto it = Targets().find(mTarget);
    // A newer window registered at the same address with another serial reads as none.
    return it != Targets().end() && it->second == mTargetSerial ? mTarget : nullptr;
}

void TMessage::SetTarget(TWindow* target)
{
    auto it = target ? Targets().find(target) : Targets().end();
    mTarget = it != Targets().end() ? target : nullptr;
    mTargetSerial = mTarget ? it->second : 0;
}
