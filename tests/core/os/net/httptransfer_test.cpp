/*
 * Tests the HTTP transfer that runs on a worker thread, against local servers. One kind is an
 * httplib server on a loopback port (plain, or TLS with a certificate made on the spot); the other
 * is a listening socket that never replies. Each test starts a transfer from a request spec and
 * polls GetStatus until it leaves the running state. It then checks the body, what a sink
 * received, and the lines the OS layer gave its failure sink. Cases cover form posts, a body size
 * limit, timeouts, cancelling or dropping a running transfer, URL schemes, redirects that must
 * never be followed, sinks and certificate checks.
 */
#include "core/os/net/httptransfer.h"

#include "core/os/system/oslog.h"
#include "testcert.h"
#include "tools/scoreserver/servethread.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Failure lines of the OS layer, collected from any thread.
class TLogCapture {
public:
    TLogCapture()
    {
        // Failures can be reported from the transfer's worker thread, so lines are added under the
        // mutex.
        os::SetFailureSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mMutex);
            mLines.push_back(line);
        });
    }
    // Clearing the sink keeps later failures from reaching a lambda whose object is destroyed.
    ~TLogCapture() { os::SetFailureSink(nullptr); }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& line : mLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// An httplib server (plain or TLS) on the loopback address and a free port,
// serving on its own thread until destroyed.
class TLocalServer {
public:
    // `routes` adds a test's own handlers to the common ones.
    explicit TLocalServer(std::unique_ptr<httplib::Server> server,
                          const std::function<void(httplib::Server&)>& routes = {})
        : mServer(std::move(server))
    {
        // A test's own routes go in before the common ones.
        if (routes)
            routes(*mServer);
        mServer->Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("plain reply", "text/plain");
        });
        mServer->Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        mServer->Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        mServer->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The reply joins Content-Type, User-Agent and body with '|', so one string shows all
            // three as the client sent them.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("User-Agent") +
                                "|" + req.body,
                            "text/plain");
        });
        // bind_to_any_port picks a free port on loopback and returns it for Url.
        mPort = mServer->bind_to_any_port("127.0.0.1");
        mThread = ServeOnThread(*mServer);
    }
    ~TLocalServer()
    {
        // stop comes before join, so the serving thread can return and join does not wait forever.
        mServer->stop();
        mThread.join();
    }
    std::string Url(const char* scheme, const char* path) const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    std::unique_ptr<httplib::Server> mServer;
    int mPort = 0;
    std::thread mThread;
};

// A socket that listens but never answers: connections complete in the
// kernel and then hear nothing.
class TSilentServer {
public:
    TSilentServer()
    {
        mSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays 0 from the zeroed struct, so bind takes a free port, and getsockname
        // reads it back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The socket is never accepted on: clients connect through the kernel's backlog and then
        // get no reply.
        listen(mSocket, 8);
        socklen_t length = sizeof address;
        getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~TSilentServer() { close(mSocket); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

private:
    int mSocket = -1;
    int mPort = 0;
};

// Polls every 2 ms. After the limit the last status is returned even if still running, so a hung
// transfer fails the test's expectation instead of hanging the test.
int WaitForStatus(os::THttpTransfer& transfer, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (transfer.GetStatus() == os::kHttpRunning && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    return transfer.GetStatus();
}

// Only the URL is set; every other field keeps its default, which the tests use as a GET with no
// sink and no limit.
os::THttpRequestSpec Get(const std::string& url)
{
    os::THttpRequestSpec spec;
    spec.url = url;
    return spec;
}

TEST(HttpTransfer, PostSendsFormBodyWithContentTypeAndUserAgent)
{
    TLocalServer server(std::make_unique<httplib::Server>());
    os::THttpRequestSpec spec;
    spec.url = server.Url("http", "/echo");
    spec.post = true;
    spec.body = "lang=en&ver=1.0&action=tables";
    auto transfer = os::StartHttpTransfer(spec);
    ASSERT_EQ(WaitForStatus(*transfer), os::kHttpComplete);
    // The server sees the form content type, the User-Agent the transfer sets, and the body
    // unchanged.
    EXPECT_EQ(transfer->GetBody(), "application/x-www-form-urlencoded|qzlib|lang=en&ver=1.0&action=tables");
}

TEST(HttpTransfer, GetRepliesArriveWholeAndEmptyBodiesComplete)
{
    TLocalServer server(std::make_unique<httplib::Server>());
    struct TCase {
        const char* path;
        std::string body;
    } cases[] = {{"/text", "plain reply"}, {"/empty", ""}, {"/big", std::string(5000, 'x')}};
    for (const TCase& c : cases) {
        auto transfer = os::StartHttpTransfer(Get(server.Url("http", c.path)));
        ASSERT_EQ(WaitForStatus(*transfer), os::kHttpComplete) << c.path;
        EXPECT_EQ(transfer->GetBody(), c.body) << c.path;
    }
}

TEST(HttpTransfer, ReplyLongerThanTheLimitFails)
{
    TLocalServer server(std::make_unique<httplib::Server>());
    TLogCapture log;
    os::THttpRequestSpec spec = Get(server.Url("http", "/big"));
    // /big sends 5000 bytes, over this 1000-byte limit, so the transfer fails and keeps none of
    // the body.
    spec.maxBodyBytes = 1000;
    auto transfer = os::StartHttpTransfer(spec);
    EXPECT_EQ(WaitForStatus(*transfer), os::kHttpFailed);
    EXPECT_TRUE(transfer->GetBody().empty());
    EXPECT_TRUE(log.Contains("longer than 1000 bytes"));
}

TEST(HttpTransfer, SilentServerEndsByTimeoutWithALoggedError)
{
    TSilentServer silent;
    TLogCapture log;
    os::THttpRequestSpec spec = Get(silent.Url());
    // The kernel completes the connection, so the transfer runs out of time waiting for a reply;
    // the 3 s bound shows the short timeouts were honoured.
    spec.connectTimeoutMs = 500;
    spec.totalTimeoutMs = 700;
    const auto start = std::chrono::steady_clock::now();
    auto transfer = os::StartHttpTransfer(spec);
    EXPECT_EQ(WaitForStatus(*transfer), os::kHttpFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(log.Contains("Error creating connection (InternetOpenUrl) 28"));
}

TEST(HttpTransfer, CancelEndsARunningRequestAtOnce)
{
    TSilentServer silent;
    os::THttpRequestSpec spec = Get(silent.Url());
    // The silent server never replies, so after 50 ms the request is still running when Cancel
    // comes.
    spec.post = true;
    auto transfer = os::StartHttpTransfer(spec);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(transfer->GetStatus(), os::kHttpRunning);
    const auto start = std::chrono::steady_clock::now();
    transfer->Cancel();
    EXPECT_EQ(WaitForStatus(*transfer), os::kHttpFailed);
    transfer.reset(); // joins the worker
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(HttpTransfer, DroppingARunningRequestJoinsItsWorker)
{
    TSilentServer silent;
    auto transfer = os::StartHttpTransfer(Get(silent.Url()));
    // Right after the start, with no reply possible, the transfer cannot have finished.
    EXPECT_FALSE(transfer->IsFinished());
    const auto start = std::chrono::steady_clock::now();
    // The transfer is destroyed without Cancel; the destructor must still end the request and join
    // the worker within 500 ms.
    transfer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(HttpTransfer, OnlyHttpAndHttpsAreSpoken)
{
    TLogCapture log;
    // A file URL fails and leaves the body empty, whatever the path names.
    auto transfer = os::StartHttpTransfer(Get("file:///etc/hostname"));
    EXPECT_EQ(WaitForStatus(*transfer), os::kHttpFailed);
    EXPECT_TRUE(transfer->GetBody().empty());
}

// Open answers as the constructor says, Write appends every byte and never fails, and Close only
// records that it was called.
class TMemorySink : public os::THttpSink {
public:
    explicit TMemorySink(bool opens) : mOpens(opens) {}
    bool Open() override { return mOpens; }
    bool Write(const void* bytes, size_t count) override
    {
        mData.append(static_cast<const char*>(bytes), count);
        return true;
    }
    void Close() override { mClosed = true; }
    std::string mData;
    bool mClosed = false;

private:
    bool mOpens;
};

// A redirect is a failed request, whatever its kind: nothing goes on to the
// host it names (the form body would carry a password there, in clear for
// an http target), and no part of its page reaches the sink.
TEST(HttpTransfer, RedirectsAreNeverFollowed)
{
    // Counts requests that reach the redirect target; it must stay 0 through every case.
    std::atomic<int> reached{0};
    auto count = [&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content("<hiscore></hiscore>", "text/xml");
    };
    TLocalServer elsewhere(std::make_unique<httplib::Server>(), [&](httplib::Server& s) {
        s.Get("/taken", count);
        s.Post("/taken", count);
    });
    const std::string target = elsewhere.Url("http", "/taken");
    auto redirecting = [&](httplib::Server& s) {
        // The status code is taken from the path, so one handler answers each redirect code.
        // Location points at the other server, and the body lets the test check none of it reaches
        // the sink.
        s.Post(R"(/moved/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_header("Location", target);
            res.set_content("<hiscore><score/></hiscore>", "text/xml");
        });
    };
    TLocalServer plain(std::make_unique<httplib::Server>(), redirecting);
    TTestCertificate certificate("IP:127.0.0.1");
    TLocalServer secure(
        std::make_unique<httplib::SSLServer>(certificate.GetCertificate(), certificate.GetKey()), redirecting);

    struct TCase {
        const TLocalServer* server;
        const char* scheme;
        int code;
    } cases[] = {
        {&plain, "http", 301},   {&plain, "http", 302},   {&plain, "http", 303},
        {&plain, "http", 307},   {&plain, "http", 308},   {&secure, "https", 301},
        {&secure, "https", 307}, {&secure, "https", 308},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + std::to_string(c.code));
        TLogCapture log;
        // One sink for both runs of a case; only the second run writes into it, and it must still
        // be empty afterwards.
        auto sink = std::make_shared<TMemorySink>(true);
        // Each code is tried once with the body kept by the transfer and once with it sent to the
        // sink.
        for (bool intoSink : {false, true}) {
            os::THttpRequestSpec spec;
            spec.url = c.server->Url(c.scheme, ("/moved/" + std::to_string(c.code)).c_str());
            spec.post = true;
            spec.body = "action=submit&password=secret";
            spec.trustFile = certificate.GetPemPath();
            if (intoSink)
                spec.sink = sink;
            auto transfer = os::StartHttpTransfer(spec);
            EXPECT_EQ(WaitForStatus(*transfer), os::kHttpFailed);
            EXPECT_TRUE(transfer->GetBody().empty());
        }
        EXPECT_TRUE(sink->mData.empty());
        // The failure log names the refused redirect code.
        EXPECT_TRUE(log.Contains("redirect " + std::to_string(c.code) + " not followed"));
    }
    // 8 cases times 2 runs: 16 redirects, and none reached the target.
    EXPECT_EQ(reached.load(), 0);
}

TEST(HttpTransfer, SinkReceivesTheBodyOrFailsTheRequestWhenItCannotOpen)
{
    TLocalServer server(std::make_unique<httplib::Server>());
    auto sink = std::make_shared<TMemorySink>(true);
    os::THttpRequestSpec spec = Get(server.Url("http", "/text"));
    spec.sink = sink;
    auto transfer = os::StartHttpTransfer(spec);
    ASSERT_EQ(WaitForStatus(*transfer), os::kHttpComplete);
    // With a sink the body goes there alone: the sink has it and is closed, and GetBody stays
    // empty.
    EXPECT_EQ(sink->mData, "plain reply");
    EXPECT_TRUE(sink->mClosed);
    EXPECT_TRUE(transfer->GetBody().empty());

    // A sink whose Open fails ends with kHttpSinkFailed, a status of its own apart from
    // kHttpFailed.
    spec.sink = std::make_shared<TMemorySink>(false);
    transfer = os::StartHttpTransfer(spec);
    EXPECT_EQ(WaitForStatus(*transfer), os::kHttpSinkFailed);
}

// Verification stays on: an authority the client does not know, or a
// certificate for another name, fails the request with a logged error;
// the same server is reached once its certificate is trusted.
TEST(HttpTransfer, HttpsVerifiesTheServerCertificate)
{
    // otherName is issued for a DNS name, not the loopback address, so it fails the name check
    // even when trusted.
    TTestCertificate good("IP:127.0.0.1");
    TTestCertificate otherName("DNS:elsewhere.invalid");
    struct TCase {
        const char* what;
        TTestCertificate* served;
        bool trusted;
        int status;
    } cases[] = {
        {"unknown authority", &good, false, os::kHttpFailed},
        {"wrong name", &otherName, true, os::kHttpFailed},
        {"trusted", &good, true, os::kHttpComplete},
    };
    // Each case has a new server with its own certificate; only trusted cases pass that
    // certificate's PEM file as trustFile.
    for (const TCase& c : cases) {
        TLogCapture log;
        TLocalServer server(
            std::make_unique<httplib::SSLServer>(c.served->GetCertificate(), c.served->GetKey()));
        os::THttpRequestSpec spec = Get(server.Url("https", "/text"));
        if (c.trusted)
            spec.trustFile = c.served->GetPemPath();
        auto transfer = os::StartHttpTransfer(spec);
        EXPECT_EQ(WaitForStatus(*transfer), c.status) << c.what;
        if (c.status == os::kHttpComplete)
            EXPECT_EQ(transfer->GetBody(), "plain reply");
        else
            EXPECT_TRUE(log.Contains("Error creating connection (HTTPS)")) << c.what;
    }
}

} // namespace
