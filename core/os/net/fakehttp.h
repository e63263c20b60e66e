#pragma once
// A stand-in for the HTTP transport in tests: while one exists, every
// request started through StartHttpTransfer is recorded here instead of
// going to the network, and stays running until the test finishes it.
// Main thread only (no worker threads are made).

#include "core/os/net/httptransfer.h"

#include <memory>
#include <string>
#include <vector>

namespace os {

class TFakeHttp {
public:
    // Installs itself as the transport; the destructor puts libcurl back.
    TFakeHttp();
    ~TFakeHttp();
    TFakeHttp(const TFakeHttp&) = delete;
    TFakeHttp& operator=(const TFakeHttp&) = delete;

    size_t GetRequestCount() const { return mRequests.size(); }
    // The request as it was started; index < GetRequestCount().
    const THttpRequestSpec& GetRequest(size_t index) const;
    const THttpRequestSpec& GetLastRequest() const { return GetRequest(mRequests.size() - 1); }
    // Whether the owner cancelled or dropped the request.
    bool IsCancelled(size_t index) const;

    // Finishes a running request: complete with `body` (written to the sink
    // when it has one), or with the given status.
    void Complete(size_t index, const std::string& body);
    void Fail(size_t index, int status = kHttpFailed);

    // A record shared by the fake and the transfer it handed out.
    struct TRecord;

private:
    std::vector<std::shared_ptr<TRecord>> mRequests;
};

} // namespace os
