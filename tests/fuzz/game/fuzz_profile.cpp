// The player profile and progress record over stored preference values:
// the input names values ("key", value, user) that go into the
// preferences database before the profile opens it and reads its players,
// their settings and their progress.
//
// Input: records of one user byte (0 global, 1.. user 0..), then a key and
// a value, each ended by a NUL.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/services/scorefuzz.h"

#include "core/platform/filemap.h"
#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& DataFolder()
{
    // In memory where there is one: every commit of the database syncs.
    static const std::string folder = [] {
        char shared[] = "/dev/shm/hmfuzzprofileXXXXXX";
        if (const char* made = mkdtemp(shared))
            return std::string(made);
        char pattern[] = "/tmp/hmfuzzprofileXXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// The next NUL-ended text from `at`; false when none is left.
bool NextText(const uint8_t* data, size_t size, size_t& at, std::string& text)
{
    if (at >= size)
        return false;
    const char* start = reinterpret_cast<const char*>(data + at);
    size_t length = 0;
    while (at + length < size && data[at + length] != 0)
        ++length;
    text.assign(start, length);
    at += length + 1;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const bool configured = [] {
        SetSetting(TString("encryptionkey"), TString(hmfuzz::kFuzzScoreKey));
        SetSetting(TString("installkey"), TString("/opt/hollowmere"));
        const TString folder(DataFolder().c_str());
        SetDataFolders(folder, folder, folder);
        return true;
    }();
    (void)configured;
    const std::string database = DataFolder() + "/prefsdb.dat";
    std::remove(database.c_str());
    std::remove((database + "-journal").c_str());
    {
        TPrefsDB prefs(true);
        size_t at = 0;
        int records = 0;
        while (at < size && records++ < 64) {
            // Users beyond a few add rows up to their index; keep them near.
            const int user = int(data[at++] % 6) - 1;
            std::string key;
            std::string value;
            if (!NextText(data, size, at, key) || !NextText(data, size, at, value))
                break;
            prefs.SetString(TString(key.c_str()), TString(value.c_str()), user, false);
        }
        prefs.SetString(TString("fuzzed"), TString("1"), -1, true);
    }

    CPlayerProfile profile(nullptr);
    const int users = profile.GetNumUsers();
    for (int user = -1; user < users && user < 6; ++user) {
        profile.SetCurrentUser(user);
        profile.GetCurrentUserName();
        profile.GetHints();
        profile.GetUserTimedMode();
        profile.GetCompletedLevelName();
        profile.IsSoundMuted();
        profile.NumEarnedMedals();
        const CGameProgress& progress = profile.GetProgress();
        progress.IsSolved("study");
        progress.HasKeyItem("key");
    }
    profile.IsNameInUse(TString("Ada"));
    profile.SetCurrentUser(profile.GetCurrentUser());
    return 0;
}
