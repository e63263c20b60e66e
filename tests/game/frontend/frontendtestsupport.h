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
};

} // namespace hmtest
