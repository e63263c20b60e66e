/*
 * Runs an HTTP server on the loopback address whose single POST route hands each form to Handle on
 * the server's own threads. Handle records the form and may wait on mWake while silent. It then
 * sends either the fixed reply or the result of Answer, optionally packed with MakeZxml. Answer
 * dispatches on the action field: for submit and medals it deciphers one field, parses it as XML
 * and passes its attributes to the score book. The silent, stopping, fixed-reply, form and
 * document fields are shared with handler threads under mMutex, and mCompressed is atomic instead.
 */
#include "tools/scoreserver/scoreserver.h"

#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"
#include "tools/scoreserver/servethread.h"

#include <httplib.h>

#include <cstdlib>
#include <cstring>

namespace {

// A missing field reads as an empty string, so Answer needs no presence check for action or
// numScores.
std::string Param(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

std::string Attribute(const TXmlNode& node, const char* name)
{
    return node.GetAttribute(name).CStr();
}

int CountChildren(const TXmlNode& node, const char* name)
{
    int count = 0;
    for (size_t i = 0; i < node.GetChildCount(); ++i)
        if (std::strcmp(node.GetChild(i)->GetName().CStr(), name) == 0)
            ++count;
    return count;
}

} // namespace

TScoreServer::TScoreServer(std::string keyText) : mKeyText(std::move(keyText))
{
}

TScoreServer::~TScoreServer()
{
    // Stopping here joins the serving thread before the member is destroyed, since destroying a
    // joinable std::thread calls std::terminate.
    Stop();
}

bool TScoreServer::Start(int port)
{
    if (mServer)
        return true;
    mServer = std::make_unique<httplib::Server>();
    mServer->Post("/go/hiscore", [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    });
    // With port 0, bind_to_any_port returns the port it chose; otherwise the bool from
    // bind_to_port becomes the asked port or -1, so mPort <= 0 marks a failed bind either way.
    mPort = port == 0 ? mServer->bind_to_any_port("127.0.0.1")
                      : (mServer->bind_to_port("127.0.0.1", port) ? port : -1);
    if (mPort <= 0) {
        mServer.reset();
        return false;
    }
    mThread = ServeOnThread(*mServer);
    return true;
}

void TScoreServer::Stop()
{
    if (!mServer)
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The flag is set under the lock and then broadcast, so any handler parked in Handle's
        // wait wakes and returns before the server stops and its thread is joined.
        mStopping = true;
    }
    mWake.notify_all();
    mServer->stop();
    mThread.join();
    mServer.reset();
}

std::string TScoreServer::GetUrl() const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + "/go/hiscore";
}

void TScoreServer::SetSilent(bool silent)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSilent = silent;
    }
    mWake.notify_all();
}

void TScoreServer::SetFixedReply(const std::string& body)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFixedReply = body;
}

std::vector<std::string> TScoreServer::GetForms()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mForms;
}

std::string TScoreServer::GetLastDocument()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastDocument;
}

void TScoreServer::Handle(const httplib::Request& request, httplib::Response& response)
{
    std::string fixed;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The form is recorded before any waiting, so a test can see that a held request arrived
        // while the server is silent.
        mForms.push_back(request.body);
        mWake.wait(lock, [this] { return !mSilent || mStopping; });
        if (mStopping)
            return;
        // The fixed reply is read after the wait, so one set while a request is held still applies
        // to it.
        fixed = mFixedReply;
    }
    std::string body = fixed.empty() ? Answer(request) : fixed;
    // Only computed replies are packed; a fixed reply always goes out verbatim as text/xml.
    if (mCompressed.load() && fixed.empty()) {
        const std::vector<uint8_t> packed = MakeZxml(body);
        body.assign(packed.begin(), packed.end());
        response.set_content(body, "application/octet-stream");
        return;
    }
    response.set_content(body, "text/xml");
}

std::string TScoreServer::Decipher(const std::string& base64)
{
    TStringCipher cipher(TString(mKeyText.c_str()));
    // The first pass, with no output buffer, asks for the plain size; a result of 0 or less means
    // the text cannot be deciphered and the result is empty.
    const int needed = cipher.Decrypt(base64.data(), int(base64.size()), nullptr, 0, true);
    if (needed <= 0)
        return {};
    std::string plain(size_t(needed), '\0');
    if (cipher.Decrypt(base64.data(), int(base64.size()), plain.data(), needed, true) != 0)
        return {};
    std::lock_guard<std::mutex> lock(mMutex);
    mLastDocument = plain;
    return plain;
}

std::string TScoreServer::Answer(const httplib::Request& request)
{
    const std::string action = Param(request, "action");
    if (action == "tables")
        return mBook.TablesReply();
    if (action == "get") {
        // atoi gives 0 for a missing or non-numeric field, so zero, negative or absent counts all
        // fall back to 500.
        const int count = std::atoi(Param(request, "numScores").c_str());
        return mBook.ScoresReply(Param(request, "type"), Param(request, "table"), count > 0 ? count : 500,
                                 Param(request, "username"));
    }
    if (action == "submit" || action == "medals") {
        const std::string document = Decipher(Param(request, action == "submit" ? "score" : "medals"));
        TXmlNode root;
        root.ParseString(document.data(), document.size());
        const TXmlNode* node = root.FindChild(action == "submit" ? "score" : "medals");
        // An empty or undecipherable document parses to a root without that child, so it ends here
        // as a protocol error.
        if (!node)
            return TScoreBook::ProtocolError("Unreadable document");
        if (action == "medals")
            return mBook.SubmitMedals(Attribute(*node, "name"), Attribute(*node, "password"),
                                      CountChildren(*node, "medal"));
        TScoreBookSubmission submission;
        submission.mGameMode = Attribute(*node, "type");
        submission.mName = Attribute(*node, "name");
        submission.mPassword = Attribute(*node, "password");
        submission.mGuid = Attribute(*node, "guid");
        submission.mGameData = Attribute(*node, "data");
        submission.mServerData = node->GetText().CStr();
        submission.mVersion = Attribute(*node, "ver");
        submission.mScore = std::atoi(Attribute(*node, "score").c_str());
        submission.mMedalCount = CountChildren(*node, "medal");
        return mBook.SubmitScore(submission);
    }
    return TScoreBook::ProtocolError("Unknown action: " + action);
}
