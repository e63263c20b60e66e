// The preferences database opened on a damaged file: every read, a write
// and the commit that replaces the file. A file found damaged is moved
// aside by the database; the copy goes after each input.
#include "tests/fuzz/platform/fuzzkeys.h"
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& DatabasePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/hmfuzzprefsXXXXXX";
        const char* folder = mkdtemp(pattern);
        return std::string(folder ? folder : "/tmp") + "/prefsdb.dat";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static const bool configured = [] {
        SetSetting(TString("encryptionkey"), TString(hmfuzz::kFuzzCipherKey));
        SetSetting(TString("installkey"), TString("/opt/hollowmere"));
        return true;
    }();
    (void)configured;
    // SQLite keeps a journal beside the file; a stale one would be replayed.
    std::remove((DatabasePath() + "-journal").c_str());
    if (FILE* out = std::fopen(DatabasePath().c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    std::string aside;
    {
        TPrefsDB prefs(true, TString(DatabasePath().c_str()));
        aside = prefs.GetSetAsidePath().CStr();
        const int users = prefs.GetUserCount();
        for (int user = -1; user < users && user < 8; ++user) {
            prefs.GetString(TString("name"), TString(""), user);
            prefs.GetInt(TString("level"), 0, user);
        }
        prefs.SetString(TString("name"), TString("fuzz"), 0, true);
        if (users > 1)
            prefs.DeleteUser(1);
    }
    if (!aside.empty()) {
        std::remove(aside.c_str());
        std::remove((aside + "-journal").c_str());
    }
    return 0;
}
