/*
 * Holds the bus: a name-to-text map and an ordered list of owned handlers. SetState stores the
 * value before offering it to handlers, so a handler that consumes a change still leaves it
 * stored; only when none consumes a "mute" change does the bus switch the master volume. GetState
 * reads the stored value and lets each handler rewrite it in turn.
 */
#include "core/platform/gamestate.h"
#include "core/platform/intrange.h"

#include "core/platform/platform.h"
#include "core/platform/soundservice.h"

namespace {

// Made lazily by GetInstance and deleted by DestroyInstance.
TGameState* gGameState = nullptr;

bool StartsWithPlusPlus(const TString& name)
{
    return name.Length() >= 2 && name.CharAt(0) == '+' && name.CharAt(1) == '+';
}

} // namespace

TGameState::TGameState(TSoundSource soundSource) : mSoundSource(std::move(soundSource))
{
}

TGameState::~TGameState()
{
    // Handlers go first, in order, while the table they may read still exists.
    for (auto& handler : mHandlers)
        handler.reset();
    mHandlers.clear();
    mStates.clear();
}

TGameState* TGameState::GetInstance()
{
    if (!gGameState && TPlatform::GetInstance())
        gGameState = new TGameState();
    return gGameState;
}

TGameState* TGameState::PeekInstance()
{
    return gGameState;
}

void TGameState::DestroyInstance()
{
    TGameState* state = gGameState;
    // Cleared before the delete so PeekInstance returns null while handlers are being destroyed.
    gGameState = nullptr;
    delete state;
}

TSoundService* TGameState::GetSoundService() const
{
    if (mSoundSource)
        return mSoundSource();
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetSoundService() : nullptr;
}

TString TGameState::GetState(const TString& name)
{
    TString value = mStates[name];
    for (auto& handler : mHandlers)
        value = handler->GetState(name.CStr(), value);
    return value;
}

void TGameState::SetState(const TString& nameIn, const TString& valueIn)
{
    TString name = nameIn;
    TString value = valueIn;
    if (StartsWithPlusPlus(name)) {
        // "++score" targets "score"; a current "7" becomes "8" and the given value is ignored.
        name = name.Mid(2);
        // A count at the top of the int range stays there.
        value = TString::Format("%d", SaturatedAdd(GetState(name).ToInt(), 1));
    }

    // Read straight from the table, before the new value is stored, so the switch below reacts
    // only to a real transition.
    auto mute = mStates.find("mute");
    const bool wasMuted = mute != mStates.end() && mute->second.ToInt() != 0;

    mStates[name] = value;
    for (auto& handler : mHandlers) {
        if (handler->SetState(name.CStr(), value.CStr()))
            return;
    }

    if (!(name == TString("mute")))
        return;
    TSoundService* sound = GetSoundService();
    if (!sound)
        return;
    const bool muted = value.ToInt() != 0;
    // Only an off-to-on change saves the volume, so repeating "1" keeps the first saved value.
    if (muted && !wasMuted) {
        mSavedVolume = sound->GetGroupVolume(-1);
        mVolumeSaved = true;
        sound->SetMasterVolume(0.0f);
    } else if (!muted && wasMuted && mVolumeSaved) {
        sound->SetMasterVolume(mSavedVolume);
        mSavedVolume = 0.0f;
        mVolumeSaved = false;
    }
}

void TGameState::SetStateInt(const TString& name, int number)
{
    SetState(name, TString::Format("%d", number));
}

void TGameState::AddHandler(std::unique_ptr<TGameStateHandler> handler)
{
    if (handler)
        mHandlers.push_back(std::move(handler));
}

bool TGameState::AnyHandler(bool (TGameStateHandler::*query)())
{
    for (auto& handler : mHandlers) {
        // Calls the handler's override of the given query through the member pointer.
        if (((*handler).*query)())
            return true;
    }
    return false;
}

bool TGameState::QueryRestartMode()
{
    return AnyHandler(&TGameStateHandler::QueryRestartMode);
}

bool TGameState::QueryJumpToMenu()
{
    return AnyHandler(&TGameStateHandler::QueryJumpToMenu);
}

bool TGameState::QueryPause()
{
    return AnyHandler(&TGameStateHandler::QueryPause);
}

bool TGameState::QueryMuteGame()
{
    return AnyHandler(&TGameStateHandler::QueryMuteGame) || GetState("mute").ToInt() != 0;
}
