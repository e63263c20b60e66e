#pragma once
// The one function through which the game starts the engine: reads the
// command line, makes the platform (a second copy of the program raises the
// first and ends here), sets up the data folders and the log, creates the
// main window and the sound manager, applies the late settings, loads the
// plug-ins, publishes the start-up game states, runs the game's main
// callback and, when it returns, shuts everything down in order.

#include "core/platform/tstring.h"

class TPlatform;

namespace os {
class TEventSource;
}

// The game's main: the platform and the command line; the result is ignored.
using TGameMain = int (*)(TPlatform* platform, const char* commandLine);

// `instance` and `previousInstance` are unused here (no module handles) and
// may be null. `allowMultiple` lets several copies run (as "--multiple").
// Answers the program's exit status: 0 once the game has run (also when a
// stop signal ended it), 1 when no main window could be made (no display):
// the game never ran, and whoever started it should know.
int RunEngine(void* instance, void* previousInstance, const char* commandLine, int showCommand,
              TGameMain gameMain, bool allowMultiple);

// Test seam: raw input for the next platforms made by RunEngine instead of
// SDL's queue (null restores SDL). The source must outlive them.
void SetEngineEventSource(os::TEventSource* source);
