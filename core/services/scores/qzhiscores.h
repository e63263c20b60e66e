#pragma once
// The engine's score service: per game mode a local table of the best
// scores of this machine's players, each player's medals, and the server
// accounts players asked to remember, kept in the enciphered score file;
// and the exchange of scores, score tables and medals with the score
// server over HTTP, or through the optional stub module that stands in for
// it.
//
// The player profile makes the one instance and tells it the current
// player; the score screens query it, start server requests and poll the
// one request in flight. Main thread only: only the HTTP transfer runs on a
// worker thread of the HTTP client.

#include "core/platform/tstring.h"

#include <cstddef>
#include <memory>

struct HiscoreData;
class TSimpleHttp;

// Only names in single-byte characters pass: false when a byte is 0 or at
// least 0xC0. The empty name passes.
bool IsValidUserName(TString name);

// Where the score server is, unless "hiscoreserver.txt" names another.
constexpr const char* kDefaultHiscoreServer = "http://scores.fennickworks.example/go/hiscore";

class TQzHiscores {
public:
    // Reads the "encryptionkey" setting (logging when it is empty), the game
    // handle and version settings, the score file, the stub module from the
    // installation's assets folder, "hiscore.xml" and "hiscoreserver.txt".
    // With `saveEnabled` false the score file is never written.
    explicit TQzHiscores(bool saveEnabled);
    ~TQzHiscores();
    TQzHiscores(const TQzHiscores&) = delete;
    TQzHiscores& operator=(const TQzHiscores&) = delete;

    // 0 language (unless "hiscore.xml" fixed it), 1 player (also forgets
    // the account name), 2 game mode; other values do nothing.
    void SetParameter(int which, TString value);

    // Local scores and medals of the current player in the current game mode.
    void AddLocalScore(int score, bool onePerPlayer, const char* gameData);
    // Inserts a row (see InsertRow) and saves, also when nothing went in.
    void InsertScore(int score, bool onePerPlayer, const char* gameData, const char* serverData);
    // Records a medal unless the player holds it already (per game, or per
    // game mode for a per-mode medal); saves when one was added.
    void AddMedal(const char* name, bool perMode, TString gameData);
    int CountMedalsToSubmit();
    int CountEarnedMedals();
    // The n-th medal (0-based); every output optional. perMode is 1 unless
    // the medal is per game.
    bool GetMedal(int n, TString* name, int* perMode, TString* gameMode, TString* gameData);
    // Drops the player's rows (the rest are ranked again) and medals, and
    // saves. Remembered accounts stay.
    void RemoveUser(TString player);

    // Queries. Text outputs get at most size - 1 bytes and a NUL at size - 1;
    // a buffer with a size of 0 or less is left alone.
    int GetRowCount(bool local);
    bool GetRow(bool local, int index, int* rank, char* name, int nameSize, bool* anonymous, int* score,
                char* gameData, int gameDataSize);
    // Kind 0: the player's first local row not yet submitted; 2: the
    // player's first local row; 1: the player's row in the server table.
    bool GetEntry(int kind, int* score, int* rank, char* gameData, int size);
    int GetTableCount();
    bool GetTableName(int index, char* buffer, int size);
    bool GetCredentials(TString* accountName, TString* password);

    // The score file: written atomically after every change (when saving is
    // enabled), read once at construction.
    void Save();
    void Load();
    // Loads the stub module from `folder` (absolute; the constructor passes
    // the installation's assets folder) and makes its server. False when
    // there is none.
    bool LoadServerStub(const TString& folder);

    // Server requests: the last one started is the one polled.
    void RequestCategories();
    void RequestScores(int tableIndex);
    // mode bits: 1 the score, 2 the medals.
    bool Submit(TString name, TString password, bool remember, int mode);
    bool SubmitScore(const char* name, const char* password, bool remember, bool withMedals);
    bool SubmitMedals(const char* medalList, const char* name, const char* password, bool remember);
    // 1 running; 0 the reply was accepted; 2 failed, with the text for the
    // player in errorText. qualified is written only when a submission reply
    // is accepted.
    int Poll(char* errorText, int size, bool* qualified);
    // Reads a reply of `size` bytes (plain or compressed) and answers
    // whether it was accepted; sets the message from it.
    bool ParseReply(const void* data, size_t size);

    // The medal list text of the current player's medals.
    TString BuildMedalList(bool withModes);

    const TString& GetServerAddress() const;
    // The HTTP client (tests set its timeouts).
    TSimpleHttp& GetHttp();
    bool HasServerStub() const;

private:
    void ReadConfiguration();
    void ReadServerAddress();
    // Starts a request on the HTTP path with the common fields; the caller
    // adds the rest and calls SendRequest.
    void OpenRequest();
    void SendRequest(int kind);
    void UpdateCredentials(const char* name, const char* password, bool remember);
    bool SubmitPendingMedals(const char* name, const char* password, bool remember);
    void CopyError(char* errorText, int size) const;
    void AcceptSubmission(bool hasMedals, bool hasScore, bool* qualified);

    std::unique_ptr<HiscoreData> mData;
};
