// The program entry: the game hands the engine its services and stores its
// engine settings, then hands the command line and its main callback to the
// engine.

#include "core/os/system/commandline.h"
#include "core/platform/runengine.h"
#include "game/shell/contentcheck.h"
#include "game/shell/gamemain.h"

int main(int argc, char** argv)
{
    if (!GameContentIsUsable())
        return 1;
    InstallEngineServices();
    ConfigureEngineSettings();
    const std::string commandLine = os::JoinCommandLine(argc, argv);
    return RunEngine(nullptr, nullptr, commandLine.c_str(), 1, &GameMain, false);
}
