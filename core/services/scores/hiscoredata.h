#pragma once
// The records of the score service: local and server score tables, medals,
// remembered server accounts, and the score manager's private state.

#include "core/platform/tstring.h"

#include <map>
#include <memory>
#include <vector>

class TSimpleHttp;
class TStringCipher;
class THiscoreStub;
class THiscoreReplySink;

// Every document of the score file and the protocol begins with it.
constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\"?>\n";

// A local table keeps at most this many rows; the server is asked for as many.
constexpr int kMaxLocalRows = 500;

struct HiscoreRow {
    // 1-based; equal scores share a rank.
    int mRank = 0;
    int mScore = 0;
    // Player name (local rows), account or player name (server rows).
    TString mName;
    TString mGameData;
    TString mServerData;
    TString mVersion;
    bool mAnonymous = true;
    bool mSubmitted = false;
    // 32 lower-case hexadecimal digits.
    TString mGuid;
};

// Rows in descending order of score. Named by game mode (local tables) or
// unnamed (the server's table of the last scores reply).
struct HiscoreTable {
    TString mName;
    std::vector<HiscoreRow> mRows;
};

struct HiscoreTableName {
    // Sent as "table".
    TString mKey;
    // Shown to the player.
    TString mName;
};

struct HiscoreMedal {
    TString mName;
    // "type": earned once per game mode; "game": once per game.
    TString mPer;
    // The game mode current when it was earned.
    TString mGameMode;
    TString mGameData;
    bool mSubmitted = false;
};

struct HiscoreCredentials {
    TString mPlayer;
    TString mAccountName;
    TString mPassword;
};

// Keyed by game mode or player, in the engine's string order, which is also
// the order the score file and the requests list them in.
using HiscoreTableMap = std::map<TString, HiscoreTable>;
using HiscoreMedalMap = std::map<TString, std::vector<HiscoreMedal>>;
using HiscoreCredentialMap = std::map<TString, HiscoreCredentials>;

// What the score file holds.
struct HiscoreLocalData {
    HiscoreCredentialMap mCredentials;
    HiscoreTableMap mTables;
    HiscoreMedalMap mMedals;
};

// Request kinds; the reply is handled by the kind of the last request.
enum THiscoreRequestKind : int {
    kHiscoreSubmission = 0,
    kHiscoreScores = 1,
    kHiscoreTableList = 2,
};

// The score manager's private record.
struct HiscoreData {
    HiscoreData();
    ~HiscoreData();

    TString mGameHandle;
    // The "encryptionkey" setting: a secret, never logged.
    TString mKeyText;
    TString mLanguage;
    TString mVersion;
    TString mPlayer;
    TString mGameMode;
    int mRequestKind = kHiscoreSubmission;
    std::unique_ptr<TSimpleHttp> mHttp;
    // Where the reply of the last request sent over HTTP is read.
    std::shared_ptr<THiscoreReplySink> mReplySink;
    std::vector<HiscoreTableName> mTableList;
    TString mServerAddress;
    TString mMessage;
    // The last completed reply as a document (inflated when it came compressed).
    std::string mReply;
    TString mAccountName;
    HiscoreTable mGlobalTable;
    int mOwnRow = -1;
    HiscoreLocalData mLocal;

    // The submission in flight, recorded by key so that a change of player
    // or a removed player before its reply cannot misdirect or dangle.
    TString mSubmitPlayer;
    TString mSubmitMode;
    bool mSubmitHasTable = false;
    bool mMedalsPending = false;
    std::vector<HiscoreMedal> mPendingMedals;

    bool mLanguageFixed = false;
    TString mDefaultError;
    std::unique_ptr<TStringCipher> mCipher;
    bool mSaveEnabled = true;
    std::unique_ptr<THiscoreStub> mStub;
};

// Copies `text` into a caller's buffer: at most size - 1 bytes, cut before
// a UTF-8 character that does not fit whole, and a NUL after them and at
// size - 1; nothing for a missing buffer or a size below 1.
void CopyHiscoreText(const char* text, char* buffer, int size);
