/*
 * Test HTTP transport installed while a TFakeHttp exists: each request becomes a shared record
 * plus a transfer that stays running until the test calls Complete or Fail by index, so tests can
 * read the spec and cancellation even after the transfer is gone.
 */
#include "core/os/net/fakehttp.h"

namespace os {

struct TFakeHttp::TRecord {
    THttpRequestSpec spec;
    std::string body;
    int status = kHttpRunning;
    bool cancelled = false;
};

namespace {

class TFakeTransfer : public THttpTransfer {
public:
    explicit TFakeTransfer(std::shared_ptr<TFakeHttp::TRecord> record) : mRecord(std::move(record)) {}
    // Destroying a transfer that is still running counts as cancelling it.
    ~TFakeTransfer() override { Cancel(); }

    int GetStatus() const override { return mRecord->status; }
    const std::string& GetBody() const override { return mRecord->body; }
    bool IsFinished() const override { return mRecord->status != kHttpRunning; }
    void Cancel() override
    {
        // Only a running request can be cancelled; a finished one keeps its status.
        if (mRecord->status == kHttpRunning) {
            mRecord->cancelled = true;
            mRecord->status = kHttpFailed;
        }
    }

private:
    std::shared_ptr<TFakeHttp::TRecord> mRecord;
};

} // namespace

TFakeHttp::TFakeHttp()
{
    SetHttpStarter([this](THttpRequestSpec spec) -> std::unique_ptr<THttpTransfer> {
        auto record = std::make_shared<TRecord>();
        record->spec = std::move(spec);
        // A sink that will not open finishes the request at once with kHttpSinkFailed, so later
        // Complete or Fail calls do nothing.
        if (record->spec.sink && !record->spec.sink->Open())
            record->status = kHttpSinkFailed;
        mRequests.push_back(record);
        return std::make_unique<TFakeTransfer>(record);
    });
}

TFakeHttp::~TFakeHttp()
{
    SetHttpStarter(nullptr);
}

const THttpRequestSpec& TFakeHttp::GetRequest(size_t index) const
{
    return mRequests.at(index)->spec;
}

bool TFakeHttp::IsCancelled(size_t index) const
{
    return mRequests.at(index)->cancelled;
}

void TFakeHttp::Complete(size_t index, const std::string& body)
{
    TRecord& record = *mRequests.at(index);
    // Completing a request that is finished or cancelled is ignored.
    if (record.status != kHttpRunning)
        return;
    if (record.spec.sink) {
        const bool written = record.spec.sink->Write(body.data(), body.size());
        record.spec.sink->Close();
        // With a sink, the body goes to the sink rather than to record.body, and a failed write
        // fails the request.
        record.status = written ? kHttpComplete : kHttpFailed;
        return;
    }
    record.body = body;
    record.status = kHttpComplete;
}

void TFakeHttp::Fail(size_t index, int status)
{
    TRecord& record = *mRequests.at(index);
    if (record.status != kHttpRunning)
        return;
    if (record.spec.sink)
        record.spec.sink->Close();
    record.status = status;
}

} // namespace os
