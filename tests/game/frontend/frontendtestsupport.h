#pragma once
// The front-end screens' tests: the game-window surroundings with the
// screens' named widgets built from window descriptions in the test.

#include "tests/game/windows/gamewindowtestsupport.h"

#include <string>

namespace hmtest {

class FrontEndTest : public GameWindowTest {
protected:
    // The window script's text of a string global; "<nil>" when unset.
    std::string Called(const char* global) { return Global(global); }
    // A click in the middle of the named window, as the player makes it.
    void Click(const char* name)
    {
        TWindow* window = mRoot->FindChild(name, -1);
        ASSERT_NE(window, nullptr) << name;
        const TRect rect = window->GetScreenRect();
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        Send(kEventMouseMove, x, y);
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
        Idle();
    }
};

} // namespace hmtest
