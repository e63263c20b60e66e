#include "core/platform/prefsdb.h"

#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"

#include <cstdlib>
#include <string>

TPrefsDB::TPrefsDB(bool autoCommit)
    : mCipher(GetConfig(TString("encryptionkey"), TString(""))),
      mKeyText(GetConfig(TString("encryptionkey"), TString(""))), mAutoCommit(autoCommit)
{
    Open(ResolvePath(TString("user:prefsdb.dat"), false));
}

TPrefsDB::TPrefsDB(bool autoCommit, const TString& path)
    : mCipher(GetConfig(TString("encryptionkey"), TString(""))),
      mKeyText(GetConfig(TString("encryptionkey"), TString(""))), mAutoCommit(autoCommit)
{
    Open(path);
}

void TPrefsDB::Open(const TString& path)
{
    if (mKeyText.Length() == 0)
        LogMessage("ERROR: No encryption key set before TPrefsDB construction!");
    mStore = std::make_unique<TPrefsStore>(
        path, mAutoCommit, mCipher, [this](const TString& lastKey) { return ComputeInstallKey(lastKey); });
    mOpenTime = GetPlatformTime();
}

TPrefsDB::~TPrefsDB()
{
    if (mAutoCommit)
        mStore->Commit();
}

TString TPrefsDB::EncodeKey(const TString& text)
{
    return mCipher.EncryptString(text);
}

TString TPrefsDB::ComputeInstallKey(const TString& lastKey)
{
    if (TFile* file = FileOpen("install.txt", kFileReadText)) {
        const int length = file->Length();
        const std::string text = FileReadRest(file);
        FileClose(file);
        if (length >= 1) {
            TString lowered(text.data(), int(text.size()));
            lowered.ToLower();
            return EncodeKey(lowered);
        }
        return lastKey.Length() > 0 ? lastKey : TString("unknown");
    }
    TString setting = GetConfig(TString("installkey"), TString(""));
    setting.ToLower();
    if (setting.Length() == 0)
        setting = TString("unknown");
    return EncodeKey(setting);
}

TString TPrefsDB::GetString(const TString& key, const TString& defaultValue, int user)
{
    TPrefsView* view = mStore->GetUserView(user);
    TString value;
    if (!view || !mStore->GetValue(*view, key, value))
        return defaultValue;
    return value;
}

void TPrefsDB::SetString(const TString& key, const TString& value, int user, bool commit)
{
    TPrefsView* view = mStore->GetUserView(user);
    if (!view) {
        LogMessage("Preference %s refused for user index %d", key.CStr(), user);
        return;
    }
    mStore->SetValue(*view, key, value);
    if (commit && mAutoCommit)
        mStore->Commit();
}

int TPrefsDB::GetInt(const TString& key, int defaultValue, int user)
{
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetInt(const TString& key, int value, int user, bool commit)
{
    SetString(key, TString::Format("%d", value), user, commit);
}

int TPrefsDB::GetUserCount() const
{
    return mStore->GetUserCount();
}

void TPrefsDB::DeleteUser(int user)
{
    if (mStore->DeleteUser(user) && mAutoCommit)
        mStore->Commit();
}
