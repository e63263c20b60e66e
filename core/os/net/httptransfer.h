#pragma once
// HTTP and HTTPS requests. Each request runs on a worker thread of its own
// with its own connection state (nothing is shared between requests), and
// is polled for its status by the thread that started it. Certificates are
// always verified against the system's authorities; connect and total
// timeouts end a request whose server stays silent. Redirects are not
// followed: a 3xx reply fails the request and its body is dropped.
//
// A transfer object owns its worker: destroying it cancels the request and
// waits for the worker, which notices the cancellation at once. Owners that
// must not wait keep released transfers until IsFinished answers true.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace os {

// Status values, as the engine's HTTP client reports them.
enum THttpStatus : int {
    kHttpRunning = 0,
    kHttpComplete = 1,
    kHttpFailed = 2,
    // The sink could not be opened; nothing was read.
    kHttpSinkFailed = 3,
};

constexpr int kHttpConnectTimeoutMs = 10000;
constexpr int kHttpTotalTimeoutMs = 30000;
// Largest reply body kept in memory; a longer one fails the request.
constexpr size_t kHttpMaxBodyBytes = 16u << 20;
constexpr const char* kHttpUserAgent = "qzlib";

// Receives a reply body on the worker thread instead of memory. Open runs
// before the request is sent, Close once the body is complete or has failed.
class THttpSink {
public:
    virtual ~THttpSink() = default;
    virtual bool Open() = 0;
    // False stops the transfer as failed.
    virtual bool Write(const void* bytes, size_t count) = 0;
    virtual void Close() = 0;
};

struct THttpRequestSpec {
    // http:// or https:// only; other schemes fail.
    std::string url;
    // POST sends `body` with `contentType`; otherwise GET.
    bool post = false;
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";
    int connectTimeoutMs = kHttpConnectTimeoutMs;
    int totalTimeoutMs = kHttpTotalTimeoutMs;
    size_t maxBodyBytes = kHttpMaxBodyBytes;
    // PEM file of authorities trusted instead of the system's (tests of the
    // verification itself); empty in the engine.
    std::string trustFile;
    // Null: the body is kept in memory.
    std::shared_ptr<THttpSink> sink;
};

class THttpTransfer {
public:
    virtual ~THttpTransfer() = default;
    // One of THttpStatus. Once it leaves kHttpRunning it never changes.
    virtual int GetStatus() const = 0;
    // The body received into memory; complete only once the status is
    // kHttpComplete, and valid for the transfer's life.
    virtual const std::string& GetBody() const = 0;
    // Asks the worker to stop; returns at once. A running request then
    // fails with kHttpFailed.
    virtual void Cancel() = 0;
    // The worker has ended, so destruction will not wait.
    virtual bool IsFinished() const = 0;
};

// Starts a request through the current starter (libcurl unless a test
// installed another). Never null.
std::unique_ptr<THttpTransfer> StartHttpTransfer(THttpRequestSpec spec);

// Test hook: a replacement for the real transport; an empty function
// restores libcurl. Set while no request is being started.
using THttpStarter = std::function<std::unique_ptr<THttpTransfer>(THttpRequestSpec)>;
void SetHttpStarter(THttpStarter starter);

} // namespace os
