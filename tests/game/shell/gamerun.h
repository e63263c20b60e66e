#pragma once
// Runs the whole game headless inside an engine sandbox and looks at the
// running program once: on the second due-task pass, after the first idle
// pass had its frame drawn, the test's look runs and the window is asked to
// close (and Enter answers the game's question). The game's services stay
// as it installs them, except that its draw-state creation also queues the
// look.

#include "game/shell/gamemain.h"

#include "core/os/window/fakeeventsource.h"
#include "core/os/window/messages.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "core/platform/task.h"
#include "tests/core/platform/enginesandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace hmtest {

struct TGameRun {
    std::function<void()> look;
    os::TFakeEventSource* source = nullptr;
    // The services as the game installed them, before the run wrapped them.
    TPlatformServices game;
};

inline TGameRun& CurrentGameRun()
{
    static TGameRun run;
    return run;
}

class TGameLookTask : public TTask {
public:
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        if (++mRuns < 2)
            return true;
        CurrentGameRun().look();
        os::TFakeEventSource& source = *CurrentGameRun().source;
        source.Window(os::TWindowChange::kClose);
        // The game asks before it quits; Enter agrees.
        source.KeyDown(os::kVkReturn);
        source.KeyUp(os::kVkReturn);
        return false;
    }

private:
    int mRuns = 0;
};

inline void CreateDrawStateAndLook()
{
    CurrentGameRun().game.createDrawState();
    TPlatform::GetInstance()->AddFrameTask(new TGameLookTask());
}

// Runs the game with the command line "--multiple" until the look has
// closed its window. `adjust` may replace more services; the game's own are
// in CurrentGameRun().game meanwhile.
inline void RunGameAndLook(TEngineSandbox& sandbox, std::function<void()> look,
                           void (*adjust)(TPlatformServices&) = nullptr)
{
    SettingsMap().clear();
    InstallEngineServices();
    TGameRun& run = CurrentGameRun();
    run.look = std::move(look);
    run.source = &sandbox.GetSource();
    run.game = GetPlatformServices();
    if (!run.game.createDrawState) {
        ADD_FAILURE() << "the game installs no draw state";
        run = TGameRun();
        return;
    }
    TPlatformServices services = run.game;
    services.createDrawState = &CreateDrawStateAndLook;
    if (adjust)
        adjust(services);
    SetPlatformServices(services);
    ConfigureEngineSettings();
    RunEngine(nullptr, nullptr, "--multiple", 1, &GameMain, false);
    SetPlatformServices(TPlatformServices());
    run = TGameRun();
}

// Alt+Enter from the keyboard: the platform switches between full screen
// and a window, and the game stores the choice.
inline void PressAltEnter(os::TFakeEventSource& source)
{
    source.KeyDown(os::kVkLMenu);
    source.KeyDown(os::kVkReturn);
    source.KeyUp(os::kVkReturn);
    source.KeyUp(os::kVkLMenu);
}

// A first start of the game in the sandbox, in which the player switches
// to a window: the starts after it open windowed.
inline void StartOnceAndChooseAWindow(TEngineSandbox& sandbox)
{
    RunGameAndLook(sandbox, [&sandbox] { PressAltEnter(sandbox.GetSource()); });
}

} // namespace hmtest
