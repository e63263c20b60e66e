#pragma once
// The engine's HTTP client: one form POST or GET at a time, sent on a
// worker thread and polled from the main thread, so the game never waits on
// the network. The score manager is its user.
//
// A request lives from Send until the next Open, the next Send or the
// client's destruction, which release it: a released request is cancelled
// and its worker is joined once it has ended, never by blocking the caller
// on the network (the destructor waits for cancelled workers, which stop at
// once). Main thread only.

#include "core/os/net/httptransfer.h"
#include "core/platform/tstring.h"

#include <memory>
#include <vector>

class TSimpleHttp {
public:
    TSimpleHttp();
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Starts a new request description: URL, POST or GET, and an engine file
    // name to receive the reply (null or "" = into memory). Releases the
    // running request, so the status is 2 until the next Send.
    void Open(const char* url, bool post, const char* outputFile);
    // POST: "name=value" pairs joined by "&" in the body; GET: appended to
    // the URL after "?". The value is escaped with UrlEscape, the name is not.
    void AddParam(const char* name, const char* value);
    void AddIntParam(const char* name, int value);
    // Releases the running request and starts a new one from the current
    // description. Flag 1 (do not cache) needs nothing here; flag 2 (accept
    // a certificate for another host name) is not honoured: certificates are
    // always verified.
    void Send(int flags);
    // As Send, with the reply going to `receiver` on the worker thread
    // instead of memory or the output file (a user that reads its replies
    // as they arrive, and bounds them itself). GetResult is then empty.
    void Send(int flags, std::shared_ptr<os::THttpSink> receiver);

    // 0 running, 1 complete, 2 failed, 3 the output file could not be
    // opened; 2 when there is no request.
    int GetStatus();
    // The reply received into memory, NUL-terminated, while the status is
    // 1; else null. Valid until the request is released.
    const char* GetResult();
    // Bytes of GetResult (a compressed reply may hold NUL bytes); 0 unless
    // the status is 1.
    int GetResultLength();

    // The description as built so far (tests and diagnostics; the body
    // holds form values, so it is never logged).
    const TString& GetUrl() const { return mUrl; }
    const TString& GetBody() const { return mBody; }

    // Limits of the next requests, in milliseconds.
    void SetTimeouts(int connectMs, int totalMs);

private:
    void Release();
    // Forgets released requests whose workers have ended.
    void Reap();

    TString mUrl;
    TString mOutputFile;
    TString mBody;
    bool mFirstParam = true;
    bool mPost = false;
    int mConnectTimeoutMs = os::kHttpConnectTimeoutMs;
    int mTotalTimeoutMs = os::kHttpTotalTimeoutMs;
    std::unique_ptr<os::THttpTransfer> mRequest;
    std::vector<std::unique_ptr<os::THttpTransfer>> mReleased;
};

// `text` with blank, "\"", "#", "$", "%", "&", "+", ",", "/", ":", ";", "<",
// "=", ">", "?", "@", "[", "\\", "]", "^", "`", "{", "|", "}" written as "%"
// and two upper-case hexadecimal digits; every other byte as it is. Null
// gives "".
TString UrlEscape(const char* text);
