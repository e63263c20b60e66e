#include "game/shell/contentcheck.h"

#include "core/os/system/exepath.h"
#include "core/os/system/messagebox.h"
#include "core/platform/packfile.h"
#include "core/platform/tstring.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Every screen starts from it: without it nothing can be shown.
constexpr const char* kMainScript = "scripts/mainloop.lua";

} // namespace

std::string CheckGameContent(const std::string& assetsFolder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::vector<TString> packs = ListPackFiles(TString(assetsFolder.c_str()));

    std::string damage;
    bool mainScript = fs::is_regular_file(fs::path(assetsFolder) / kMainScript, error);
    for (const TString& pack : packs) {
        std::vector<TString> names;
        const TString problem = CheckPack(TString(("::" + assetsFolder + "/").c_str()) + pack, &names);
        if (problem.Length() > 0)
            damage += "\n" + std::string(pack.CStr()) + ": " + problem.CStr();
        mainScript = mainScript || std::find(names.begin(), names.end(), TString(kMainScript)) != names.end();
    }
    if (!damage.empty())
        return "The game's data in " + assetsFolder + " is damaged:" + damage +
               "\n\nPlease install the game again.";
    if (!mainScript)
        return "The game's data is missing: " + assetsFolder + " holds no " + kMainScript +
               (packs.empty() ? std::string(" and no pack (.qzp)") : " in its packs") +
               ".\n\nPlease install the game again.";
    return std::string();
}

bool GameContentIsUsable()
{
    const std::string exeFolder = os::ExecutableFolder();
    const std::string problem = CheckGameContent(exeFolder + "assets");
    if (problem.empty())
        return true;
    // The box writes the line to standard error first: a dialog can go
    // unseen (or be closed unread), and the terminal and the desktop's
    // session log keep it.
    os::ShowMessageBox("Hollowmere", problem, os::TMessageBoxKind::kError);
    return false;
}
