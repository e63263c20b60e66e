/*
 * Holds the player's local score tables, medals and account details. They are deciphered from disk
 * at construction and written back enciphered after each change. The class also answers the game's
 * queries about those tables, the global table and medals. The constructor reads the key and
 * builds the cipher first, because Load deciphers with it. After Load it loads the stub and reads
 * hiscore.xml and hiscoreserver.txt, which override the language, default error and server
 * address. SetParameter switches the player and game mode, and these pick the local table, medal
 * list and credentials that every later query reads.
 */
#include "core/services/scores/qzhiscores.h"

#include "core/os/system/atomicfile.h"
#include "core/os/system/exepath.h"
#include "core/os/system/unicode.h"
#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/guid.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/services/http/simplehttp.h"
#include "core/services/scores/hiscoredata.h"
#include "core/services/scores/hiscorefile.h"
#include "core/services/scores/hiscoreprotocol.h"
#include "core/services/scores/hiscorestub.h"
#include "core/services/scores/hiscoretable.h"

#include <algorithm>
#include <cstring>

namespace {

// The numbered settings prefix1, prefix2, … up to the first empty one.
std::vector<TString> NumberedSettings(const char* prefix)
{
    // Numbering starts at 1 and stops at the first empty value, so with prefix1, prefix2 and
    // prefix4 set, only the first two are returned.
    std::vector<TString> values;
    for (int i = 1;; ++i) {
        const TString value = GetConfig(TString::Format("%s%d", prefix, i), TString(""));
        if (value.Length() == 0)
            return values;
        values.push_back(value);
    }
}

} // namespace

HiscoreData::HiscoreData() = default;
HiscoreData::~HiscoreData() = default;

void CopyHiscoreText(const char* text, char* buffer, int size)
{
    // Nothing is written when there is no buffer or no room, not even a terminator.
    if (!buffer || size <= 0)
        return;
    const char* from = text ? text : "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(from);
    const size_t length = std::strlen(from);
    // One byte is kept for the NUL. With size 4 and "héllo", the limit is 3: h takes 1 byte (n=1),
    // é takes 2 (n=3), and l would reach 4, so "hé" is copied.
    const size_t limit = std::min(length, size_t(size) - 1);
    // Whole characters only: a name cut inside one would show a broken one.
    size_t n = 0;
    while (n < limit) {
        size_t used = 0;
        os::ReadUtf8CodePoint(bytes + n, length - n, used);
        // A decoded length of zero also ends the copy at that point.
        if (used == 0 || n + used > limit)
            break;
        n += used;
    }
    std::memcpy(buffer, from, n);
    buffer[n] = '\0';
    buffer[size - 1] = '\0';
}

bool IsValidUserName(TString name)
{
    // Rejects any name holding a byte of 0xC0 or above, the lead bytes of multi-byte UTF-8
    // characters; bytes from 0x80 to 0xBF alone pass.
    for (const char* p = name.CStr(); *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0xC0)
            return false;
    return true;
}

TQzHiscores::TQzHiscores(bool saveEnabled) : mData(std::make_unique<HiscoreData>())
{
    HiscoreData& d = *mData;
    // The cipher below is built from this key even when it is empty; that case is only logged.
    d.mKeyText = GetConfig(TString("encryptionkey"), TString(""));
    if (d.mKeyText.Length() == 0)
        LogMessage("ERROR: No encryption key set before TQzHiscores construction!");
    d.mSaveEnabled = saveEnabled;
    d.mHttp = std::make_unique<TSimpleHttp>();
    d.mCipher = std::make_unique<TStringCipher>(d.mKeyText);
    d.mServerAddress = TString(kDefaultHiscoreServer);
    d.mGameHandle = GetConfig(TString("qzgamehandle"), TString(""));
    if (d.mGameHandle.Length() == 0)
        d.mGameHandle = GetConfig(TString("gamename"), TString(""));
    d.mVersion = GetConfig(TString("version"), TString(""));
    d.mLanguage = TString("en");
    // Must come after mCipher is built, because Load deciphers the file with it.
    Load();
    const std::string exeFolder = os::ExecutableFolder();
    if (!exeFolder.empty())
        LoadServerStub(TString((exeFolder + "assets/").c_str()));
    // Runs after mLanguage has been set to "en", so a language in hiscore.xml replaces it and
    // locks it against SetParameter.
    ReadConfiguration();
    ReadServerAddress();
}

TQzHiscores::~TQzHiscores()
{
    // The HTTP client first (it cancels its request), then the stub's server
    // and module.
    mData->mHttp.reset();
    mData->mStub.reset();
}

void TQzHiscores::ReadConfiguration()
{
    HiscoreData& d = *mData;
    // Resets first, so a reread without the file or its elements clears the earlier values.
    d.mLanguageFixed = false;
    d.mDefaultError = TString("");
    TXmlNode root;
    root.ParseFile("::hiscore.xml");
    const TXmlNode* hiscore = root.FindChild("hiscore");
    if (!hiscore)
        return;
    if (const TXmlNode* language = hiscore->FindChild("language")) {
        d.mLanguage = language->GetText();
        d.mLanguageFixed = true;
    }
    if (const TXmlNode* error = hiscore->FindChild("defaulterror"))
        d.mDefaultError = error->GetText();
}

void TQzHiscores::ReadServerAddress()
{
    TFile* file = FileOpen("::hiscoreserver.txt", kFileReadText);
    if (!file)
        return;
    char line[512];
    // Only the first line counts; an empty or unreadable file keeps the default address.
    if (FileGetLine(file, line, sizeof line)) {
        // The line end is not part of the address.
        line[std::strcspn(line, "\r\n")] = '\0';
        mData->mServerAddress = TString(line);
    }
    FileClose(file);
}

bool TQzHiscores::LoadServerStub(const TString& folder)
{
    HiscoreData& d = *mData;
    d.mStub = THiscoreStub::Load(folder);
    if (!d.mStub)
        return false;
    // When qzgamehandle is set, the modes and medals come from the numbered settings; with no
    // modes, SetServerInfo is not called at all. Otherwise the stub reads its own definition file.
    if (GetConfig(TString("qzgamehandle"), TString("")).Length() > 0) {
        const std::vector<TString> modes = NumberedSettings("qzgamemodename");
        const std::vector<TString> medals = NumberedSettings("qzgamemedalname");
        if (!modes.empty())
            d.mStub->SetServerInfo(d.mGameHandle, d.mKeyText, modes, medals);
    } else {
        d.mStub->LoadServerDefFile();
    }
    // Answers true once a stub is loaded, whether or not it received server info.
    return true;
}

bool TQzHiscores::HasServerStub() const
{
    return mData->mStub != nullptr;
}

const TString& TQzHiscores::GetServerAddress() const
{
    return mData->mServerAddress;
}

TSimpleHttp& TQzHiscores::GetHttp()
{
    return *mData->mHttp;
}

void TQzHiscores::SetParameter(int which, TString value)
{
    HiscoreData& d = *mData;
    switch (which) {
    case 0:
        // A language fixed by hiscore.xml ignores the game's setting.
        if (!d.mLanguageFixed)
            d.mLanguage = value;
        break;
    case 1:
        d.mPlayer = value;
        // Switching player clears the account name, which GetEntry uses as a fallback name for
        // global rows.
        d.mAccountName = TString("");
        break;
    case 2:
        d.mGameMode = value;
        break;
    default:
        break;
    }
}

void TQzHiscores::AddLocalScore(int score, bool onePerPlayer, const char* gameData)
{
    InsertScore(score, onePerPlayer, gameData, nullptr);
}

// The fresh guid is what GetEntry later uses to match this row with its copy in the global table.
void TQzHiscores::InsertScore(int score, bool onePerPlayer, const char* gameData, const char* serverData)
{
    HiscoreData& d = *mData;
    HiscoreRow row;
    // Rank 1 matters for the first row of a new table, which is stored below without going through
    // InsertRow.
    row.mRank = 1;
    row.mScore = score;
    row.mName = d.mPlayer;
    row.mGameData = TString(gameData ? gameData : "");
    row.mServerData = TString(serverData ? serverData : "");
    row.mVersion = d.mVersion;
    row.mAnonymous = true;
    row.mGuid = MakeGuidString();
    auto found = d.mLocal.mTables.find(d.mGameMode);
    if (found == d.mLocal.mTables.end()) {
        HiscoreTable table;
        table.mName = d.mGameMode;
        table.mRows.push_back(std::move(row));
        d.mLocal.mTables[d.mGameMode] = std::move(table);
    } else {
        // The result of InsertRow is ignored, and the file is saved even when the score did not go
        // in.
        InsertRow(found->second, std::move(row), onePerPlayer);
    }
    Save();
}

void TQzHiscores::AddMedal(const char* name, bool perMode, TString gameData)
{
    HiscoreData& d = *mData;
    const TString medalName(name ? name : "");
    const TString per(MedalPerText(perMode));
    // operator[] creates an empty list for a player who has no medals yet.
    std::vector<HiscoreMedal>& list = d.mLocal.mMedals[d.mPlayer];
    for (const HiscoreMedal& medal : list)
        if (medal.mName == medalName && medal.mPer == per && (!perMode || medal.mGameMode == d.mGameMode))
            return;
    list.push_back({medalName, per, d.mGameMode, gameData, false});
    Save();
}

int TQzHiscores::CountMedalsToSubmit()
{
    auto found = mData->mLocal.mMedals.find(mData->mPlayer);
    if (found == mData->mLocal.mMedals.end())
        return 0;
    return int(std::count_if(found->second.begin(), found->second.end(),
                             [](const HiscoreMedal& m) { return !m.mSubmitted; }));
}

int TQzHiscores::CountEarnedMedals()
{
    auto found = mData->mLocal.mMedals.find(mData->mPlayer);
    return found == mData->mLocal.mMedals.end() ? 0 : int(found->second.size());
}

bool TQzHiscores::GetMedal(int n, TString* name, int* perMode, TString* gameMode, TString* gameData)
{
    auto found = mData->mLocal.mMedals.find(mData->mPlayer);
    if (found == mData->mLocal.mMedals.end() || n < 0 || n >= int(found->second.size()))
        return false;
    const HiscoreMedal& medal = found->second[size_t(n)];
    if (name)
        *name = medal.mName;
    if (perMode)
        *perMode = medal.mPer == TString("game") ? 0 : 1;
    if (gameMode)
        *gameMode = medal.mGameMode;
    if (gameData)
        *gameData = medal.mGameData;
    return true;
}

void TQzHiscores::RemoveUser(TString player)
{
    HiscoreData& d = *mData;
    for (auto& [mode, table] : d.mLocal.mTables)
        RemovePlayerRows(table, player);
    d.mLocal.mMedals.erase(player);
    Save();
}

int TQzHiscores::GetRowCount(bool local)
{
    if (!local)
        return int(mData->mGlobalTable.mRows.size());
    auto found = mData->mLocal.mTables.find(mData->mGameMode);
    return found == mData->mLocal.mTables.end() ? 0 : int(found->second.mRows.size());
}

bool TQzHiscores::GetRow(bool local, int index, int* rank, char* name, int nameSize, bool* anonymous,
                         int* score, char* gameData, int gameDataSize)
{
    const HiscoreTable* table = &mData->mGlobalTable;
    if (local) {
        auto found = mData->mLocal.mTables.find(mData->mGameMode);
        if (found == mData->mLocal.mTables.end())
            return false;
        table = &found->second;
    }
    if (index < 0 || index >= int(table->mRows.size()))
        return false;
    const HiscoreRow& row = table->mRows[size_t(index)];
    if (rank)
        *rank = row.mRank;
    CopyHiscoreText(row.mName.CStr(), name, nameSize);
    if (anonymous)
        *anonymous = row.mAnonymous;
    if (score)
        *score = row.mScore;
    CopyHiscoreText(row.mGameData.CStr(), gameData, gameDataSize);
    return true;
}

bool TQzHiscores::GetEntry(int kind, int* score, int* rank, char* gameData, int size)
{
    HiscoreData& d = *mData;
    const HiscoreRow* answer = nullptr;
    auto local = d.mLocal.mTables.find(d.mGameMode);
    const HiscoreTable* localTable = local == d.mLocal.mTables.end() ? nullptr : &local->second;
    // Kind 0 takes the player's first unsubmitted local row and kind 2 the first one at all;
    // because rows are sorted, that is their best score. Kind 1 looks in the global table. Any
    // other kind answers false.
    if (kind == 0 || kind == 2) {
        if (!localTable)
            return false;
        for (const HiscoreRow& row : localTable->mRows) {
            if (row.mName == d.mPlayer && (kind == 2 || !row.mSubmitted)) {
                answer = &row;
                break;
            }
        }
    } else if (kind == 1) {
        const std::vector<HiscoreRow>& rows = d.mGlobalTable.mRows;
        if (rows.empty())
            return false;
        // The row the server marked as the account's own is preferred whenever its index is in
        // range.
        if (d.mOwnRow >= 0 && d.mOwnRow < int(rows.size())) {
            answer = &rows[size_t(d.mOwnRow)];
        } else if (localTable) {
            // The name to look for is the player's saved account name, else mAccountName, else the
            // player name itself.
            TString wanted = d.mPlayer;
            auto account = d.mLocal.mCredentials.find(d.mPlayer);
            if (account != d.mLocal.mCredentials.end())
                wanted = account->second.mAccountName;
            else if (d.mAccountName.Length() > 0)
                wanted = d.mAccountName;
            for (const HiscoreRow& global : rows) {
                if (!(global.mName == wanted))
                    continue;
                // Local rows run from highest to lowest, so the scan stops once they drop below
                // the global score. For example, with a global 500 with guid G and local rows 700
                // and 500 (G), the match is the second row; if the local table starts at 400, the
                // scan stops at once.
                for (const HiscoreRow& own : localTable->mRows) {
                    if (own.mScore < global.mScore)
                        break;
                    if (own.mGuid == global.mGuid) {
                        answer = &global;
                        break;
                    }
                }
                if (answer)
                    break;
            }
        }
    }
    if (!answer)
        return false;
    if (score)
        *score = answer->mScore;
    if (rank)
        *rank = answer->mRank;
    CopyHiscoreText(answer->mGameData.CStr(), gameData, size);
    return true;
}

int TQzHiscores::GetTableCount()
{
    return int(mData->mTableList.size());
}

bool TQzHiscores::GetTableName(int index, char* buffer, int size)
{
    const std::vector<HiscoreTableName>& list = mData->mTableList;
    // Unlike GetRow, a null buffer here answers false.
    if (!buffer || index < 0 || index >= int(list.size()))
        return false;
    CopyHiscoreText(list[size_t(index)].mName.CStr(), buffer, size);
    return true;
}

bool TQzHiscores::GetCredentials(TString* accountName, TString* password)
{
    auto found = mData->mLocal.mCredentials.find(mData->mPlayer);
    if (found == mData->mLocal.mCredentials.end())
        return false;
    if (accountName)
        *accountName = found->second.mAccountName;
    if (password)
        *password = found->second.mPassword;
    return true;
}

TString TQzHiscores::BuildMedalList(bool withModes)
{
    auto found = mData->mLocal.mMedals.find(mData->mPlayer);
    if (found == mData->mLocal.mMedals.end())
        return TString("");
    return ::BuildMedalList(found->second, withModes);
}

void TQzHiscores::Save()
{
    HiscoreData& d = *mData;
    // With saving disabled, changes live only in memory.
    if (!d.mSaveEnabled)
        return;
    const TString path = ResolvePath(TString(kHiscoreFileName), false);
    if (path.Length() == 0)
        return;
    // An empty result means the document could not be enciphered; the file already on disk is left
    // as it was.
    const std::string file = EncipherHiscoreFile(*d.mCipher, BuildHiscoreDocument(d.mLocal));
    if (file.empty())
        return;
    os::ReplaceFileAtomically(path.CStr(), file.data(), file.size());
}

void TQzHiscores::Load()
{
    TFile* file = FileOpen(kHiscoreFileName, kFileReadBinary);
    if (!file)
        return;
    const std::string bytes = FileReadRest(file);
    FileClose(file);
    std::string document;
    // If deciphering fails, the data in memory stays as it was.
    if (!DecipherHiscoreFile(*mData->mCipher, bytes, document))
        return;
    HiscoreLocalData loaded;
    // The document is parsed into a separate object and moved in whole, replacing all local
    // tables, medals and credentials at once.
    ReadHiscoreDocument(document.c_str(), loaded);
    mData->mLocal = std::move(loaded);
}
