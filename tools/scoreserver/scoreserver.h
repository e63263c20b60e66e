#pragma once
// A small score server speaking the score protocol: form POSTs to
// "/go/hiscore" with "action" "tables", "get", "submit" or "medals", the
// score and medals documents deciphered with the game's key, and XML
// replies (plain, or "ZXML" on request) from a TScoreBook. It listens on
// the loopback address only, on a port the system picks, and serves on
// threads of its own until stopped.
//
// For tests it can hold every request without answering, answer with a
// fixed body, and tells what it received.

#include "tools/scorebook/scorebook.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class TScoreServer {
public:
    // `keyText`: the game's "encryptionkey", which the documents are
    // enciphered with.
    explicit TScoreServer(std::string keyText);
    ~TScoreServer();
    TScoreServer(const TScoreServer&) = delete;
    TScoreServer& operator=(const TScoreServer&) = delete;

    // Binds 127.0.0.1 on `port` (0: a free one) and starts serving. False
    // when it cannot bind.
    bool Start(int port = 0);
    void Stop();
    int GetPort() const { return mPort; }
    // "http://127.0.0.1:<port>/go/hiscore".
    std::string GetUrl() const;
    TScoreBook& GetBook() { return mBook; }

    // Holds requests unanswered until turned off or the server stops.
    void SetSilent(bool silent);
    void SetCompressedReplies(bool compressed) { mCompressed.store(compressed); }
    // Every reply is this body as it stands (empty: normal replies).
    void SetFixedReply(const std::string& body);

    // Received form bodies, in order, and the last deciphered document.
    std::vector<std::string> GetForms();
    std::string GetLastDocument();

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    std::string Answer(const httplib::Request& request);
    std::string Decipher(const std::string& base64);

    std::string mKeyText;
    TScoreBook mBook;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    int mPort = 0;

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mSilent = false;
    bool mStopping = false;
    std::string mFixedReply;
    std::vector<std::string> mForms;
    std::string mLastDocument;
    std::atomic<bool> mCompressed{false};
};
