#pragma once
// The store of the local score server used by the tests and the demo: score
// tables per game mode, accounts, and the reply documents of the score
// protocol ("hiscore" with "tables", "scores", "score", "medals",
// "message" or "protocolError"). It is what both the HTTP score server and
// the stub module answer with, so the two paths give the same replies.
//
// Every call takes the book's lock: the HTTP server serves requests on
// several threads.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct TScoreBookEntry {
    std::string mGuid;
    std::string mName;
    // Empty for an anonymous score.
    std::string mAccount;
    std::string mGameData;
    std::string mServerData;
    std::string mVersion;
    int mScore = 0;
};

// A score as submitted; an empty password submits anonymously.
struct TScoreBookSubmission {
    std::string mGameMode;
    std::string mName;
    std::string mPassword;
    std::string mGuid;
    std::string mGameData;
    std::string mServerData;
    std::string mVersion;
    int mScore = 0;
    int mMedalCount = 0;
};

class TScoreBook {
public:
    // Tables "alltime" ("All Time") and "weekly" ("This Week"), which share
    // the rows; a score qualifies within the best kQualifyingRows.
    TScoreBook();

    static constexpr int kQualifyingRows = 100;

    std::string TablesReply();
    // `table` may be empty (the first table); `account` marks its first row.
    std::string ScoresReply(const std::string& gameMode, const std::string& table, int count,
                            const std::string& account);
    std::string SubmitScore(const TScoreBookSubmission& submission);
    std::string SubmitMedals(const std::string& name, const std::string& password, int medalCount);
    // A reply holding a "protocolError".
    static std::string ProtocolError(const std::string& text);

    // Inspection for tests.
    int GetEntryCount(const std::string& gameMode);
    int GetMedalCount(const std::string& account);

    // & < > " ' as entities.
    static std::string Escape(const std::string& text);

private:
    // Registers a new account; false when the name is taken with another
    // password.
    bool CheckAccount(const std::string& name, const std::string& password);

    std::mutex mMutex;
    std::vector<std::pair<std::string, std::string>> mTables;
    std::map<std::string, std::vector<TScoreBookEntry>> mEntries;
    std::map<std::string, std::string> mAccounts;
    std::map<std::string, int> mMedals;
};
