#pragma once
// The game-state bus: a process-wide table of named text states ("level",
// "score", "mute", ...) through which the game tells observers what it is
// doing and through which observers can hold, mute or redirect it. Every
// change is offered to the handlers in order, every read passes through
// them.
//
// "++name" as a name counts: the state `name` becomes its current number
// plus one, whatever value is given. "mute" switches the master volume off
// (saving it) and back on (restoring only a saved value).
//
// Main thread only.

#include "core/platform/gamestatehandler.h"
#include "core/platform/tstring.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TSoundService;

class TGameState {
public:
    // Where the sound manager comes from; the default asks the platform.
    using TSoundSource = std::function<TSoundService*()>;

    explicit TGameState(TSoundSource soundSource = {});
    // Deletes every handler (plug-ins unload in their destructors).
    ~TGameState();
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // The singleton: made on first request while the platform exists, null
    // before it and after DestroyInstance.
    static TGameState* GetInstance();
    // The current singleton without making one.
    static TGameState* PeekInstance();
    static void DestroyInstance();

    // The stored value (a name not stored yet is entered empty), then each
    // handler's rewrite in order.
    TString GetState(const TString& name);
    void SetState(const TString& name, const TString& value);
    void SetStateInt(const TString& name, int number);

    // Takes ownership; handlers are asked in order of addition.
    void AddHandler(std::unique_ptr<TGameStateHandler> handler);
    size_t GetHandlerCount() const { return mHandlers.size(); }

    // True when any handler answers true (asked in order, first true wins).
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    bool QueryPause();
    // Any handler's true, else the state "mute" read as a number is not 0.
    bool QueryMuteGame();

    // The master volume kept while "mute" is on; 0 otherwise.
    float GetSavedVolume() const { return mSavedVolume; }

private:
    bool AnyHandler(bool (TGameStateHandler::*query)());
    TSoundService* GetSoundService() const;

    std::map<TString, TString> mStates;
    float mSavedVolume = 0.0f;
    // Only a volume actually taken is given back: a mute whose first change
    // a handler consumed saved nothing, and its unmute must not restore 0.
    bool mVolumeSaved = false;
    std::vector<std::unique_ptr<TGameStateHandler>> mHandlers;
    TSoundSource mSoundSource;
};
