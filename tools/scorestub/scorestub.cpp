// The score-server stub: a stand-in for the score server behind the
// HiscoreServer_ entry points. Each request makes its reply at once from a
// score book; the status reads "running" once before it reads "ready", so
// callers go through their polling.
//
// ScoreStub_LastServer and ScoreStub_CallLog let tests see which calls
// arrived with which values (the key and passwords only by their length).

#include "tools/scorebook/scorebook.h"

#include <string>

namespace {

// One per handle from HiscoreServer_CreateLocalServer; the caller owns it until
// HiscoreServer_FreeLocalServer deletes it, and each has a score book of its own.
struct TStubServer {
    TScoreBook mBook;
    // The last reply; the pointer HiscoreServer_GetContents hands out stays valid only until the
    // next request or the free.
    std::string mContents;
    // -1 before the first request; then the polls left that read "running".
    int mPendingPolls = -1;
    // One newline-terminated line per entry point called, in call order.
    std::string mCallLog;
};

// The most recently created stub; freeing an older one leaves it as it is.
TStubServer* gLastServer = nullptr;

// A null pointer logs as "(null)", so the log tells it apart from an empty string.
std::string Text(const char* text)
{
    return text ? text : "(null)";
}

// One pending poll makes the next GetStatus return 0 and the ones after it return 1.
void Reply(TStubServer* server, std::string contents)
{
    server->mContents = std::move(contents);
    server->mPendingPolls = 1;
}

void Log(TStubServer* server, const std::string& line)
{
    server->mCallLog += line;
    server->mCallLog += '\n';
}

// Counts each place the text "<medal" starts, resuming the search one character past the last
// match; none gives 0.
int CountMedals(const std::string& text)
{
    int count = 0;
    for (size_t at = text.find("<medal"); at != std::string::npos; at = text.find("<medal", at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* HiscoreServer_CreateLocalServer()
{
    // Each call replaces the global, so ScoreStub_LastServer sees only the newest stub.
    gLastServer = new TStubServer;
    Log(gLastServer, "CreateLocalServer");
    return gLastServer;
}

__attribute__((visibility("default"))) void HiscoreServer_SetServerInfo(void* server, const char* game,
                                                                        const char* key, const char** modes,
                                                                        int modeCount, const char** medals,
                                                                        int medalCount)
{
    std::string line = "SetServerInfo " + Text(game) + " key:" + std::to_string(Text(key).size()) + " modes:";
    for (int i = 0; i < modeCount; ++i)
        line += (i ? "," : "") + Text(modes[i]);
    line += " medals:";
    // A null medal array logs as an empty list.
    for (int i = 0; medals && i < medalCount; ++i)
        line += (i ? "," : "") + Text(medals[i]);
    Log(static_cast<TStubServer*>(server), line);
}

__attribute__((visibility("default"))) void HiscoreServer_LoadServerDefFile(void* server)
{
    Log(static_cast<TStubServer*>(server), "LoadServerDefFile");
}

__attribute__((visibility("default"))) void HiscoreServer_RequestCategoryInformation(void* server,
                                                                                     const char* game)
{
    auto* s = static_cast<TStubServer*>(server);
    Log(s, "RequestCategoryInformation " + Text(game));
    // The reply is made at once; only the status polling makes it look asynchronous.
    Reply(s, s->mBook.TablesReply());
}

__attribute__((visibility("default"))) void HiscoreServer_RequestScores(void* server, const char* game,
                                                                        const char* mode, const char* table,
                                                                        const char* account)
{
    auto* s = static_cast<TStubServer*>(server);
    Log(s, "RequestScores " + Text(game) + " " + Text(mode) + " " + Text(table) + " " + Text(account));
    // The stub always asks for 500 scores, and null arguments become empty strings.
    Reply(s, s->mBook.ScoresReply(mode ? mode : "", table ? table : "", 500, account ? account : ""));
}

__attribute__((visibility("default"))) void
HiscoreServer_SubmitScore(void* server, const char* game, const char* mode, const char* name,
                          const char* password, const char* guid, const char* version, const char* gameData,
                          int score, const char* key, const char* content)
{
    auto* s = static_cast<TStubServer*>(server);
    Log(s, "SubmitScore " + Text(game) + " " + Text(mode) + " " + Text(name) +
               " pass:" + std::to_string(Text(password).size()) + " " + Text(guid) + " " + Text(version) +
               " " + Text(gameData) + " " + std::to_string(score) +
               " key:" + std::to_string(Text(key).size()) + " " + Text(content));
    TScoreBookSubmission submission;
    submission.mGameMode = mode ? mode : "";
    submission.mName = name ? name : "";
    submission.mPassword = password ? password : "";
    submission.mGuid = guid ? guid : "";
    submission.mVersion = version ? version : "";
    submission.mGameData = gameData ? gameData : "";
    const std::string text = content ? content : "";
    // Server data is the content up to the first "<medal"; with none, find gives npos and substr
    // keeps the whole text.
    submission.mServerData = text.substr(0, text.find("<medal"));
    submission.mScore = score;
    submission.mMedalCount = CountMedals(text);
    Reply(s, s->mBook.SubmitScore(submission));
}

__attribute__((visibility("default"))) void HiscoreServer_SubmitMedals(void* server, const char* game,
                                                                       const char* mode, const char* name,
                                                                       const char* password,
                                                                       const char* medals, const char* key)
{
    auto* s = static_cast<TStubServer*>(server);
    Log(s, "SubmitMedals " + Text(game) + " " + Text(mode) + " " + Text(name) +
               " pass:" + std::to_string(Text(password).size()) + " " + Text(medals) +
               " key:" + std::to_string(Text(key).size()));
    // Text turns a null medals string into "(null)", which holds no "<medal" and so counts 0.
    Reply(s, s->mBook.SubmitMedals(name ? name : "", password ? password : "", CountMedals(Text(medals))));
}

__attribute__((visibility("default"))) int HiscoreServer_GetStatus(void* server)
{
    auto* s = static_cast<TStubServer*>(server);
    // Before any request the status is 2; after each reply it is 0 once, then 1 until the next
    // request. For example: RequestScores, then polls giving 0, 1, 1.
    if (s->mPendingPolls < 0)
        return 2;
    if (s->mPendingPolls > 0) {
        --s->mPendingPolls;
        return 0;
    }
    return 1;
}

__attribute__((visibility("default"))) const char* HiscoreServer_GetContents(void* server)
{
    return static_cast<TStubServer*>(server)->mContents.c_str();
}

__attribute__((visibility("default"))) void HiscoreServer_FreeLocalServer(void* server)
{
    auto* s = static_cast<TStubServer*>(server);
    // The global is cleared only when it names this stub, so ScoreStub_LastServer never returns a
    // freed one.
    if (s == gLastServer)
        gLastServer = nullptr;
    delete s;
}

__attribute__((visibility("default"))) void* ScoreStub_LastServer()
{
    return gLastServer;
}

__attribute__((visibility("default"))) const char* ScoreStub_CallLog(void* server)
{
    // A null handle gives an empty log.
    return server ? static_cast<TStubServer*>(server)->mCallLog.c_str() : "";
}

} // extern "C"
