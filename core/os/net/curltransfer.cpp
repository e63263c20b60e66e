/*
 * Runs each HTTP request on its own worker thread through libcurl's multi interface, so the caller
 * polls for status instead of waiting. The constructor starts Run, which opens any sink, performs
 * the transfer and publishes the status through atomics. The body either streams into the sink or
 * builds up in mBody, limited to maxBodyBytes. Cancel sets a flag and wakes the multi poll, and
 * the destructor cancels and then joins the worker, so the object never outlives a running thread.
 */
#include "core/os/net/curltransfer.h"

#include "core/os/system/oslog.h"

#include <curl/curl.h>

#include <atomic>
#include <thread>

namespace os {
namespace {

struct TEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct TListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TEasy = std::unique_ptr<CURL, TEasyDeleter>;
using TMulti = std::unique_ptr<CURLM, TMultiDeleter>;
using THeaderList = std::unique_ptr<curl_slist, TListDeleter>;

// libcurl's global set-up, once per process, before the first handle.
void InitCurl()
{
    // A function-local static makes curl_global_init run exactly once, even when threads race to
    // the first call; its result is not used further.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool IsRedirect(long code)
{
    return code >= 300 && code < 400;
}

long ResponseCode(CURL* easy)
{
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool BeginsWith(const std::string& text, const char* head)
{
    return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// The wording the engine's log has always used for a request that did not
// get through, by kind of request.
const char* FailureKind(const THttpRequestSpec& spec)
{
    if (BeginsWith(spec.url, "https:"))
        return "HTTPS";
    return spec.post ? "POST" : "InternetOpenUrl";
}

class TCurlTransfer : public THttpTransfer {
public:
    // mMulti is made before the thread starts because both Cancel and Transfer use it; if
    // curl_multi_init fails it stays null and Transfer reports the failure.
    explicit TCurlTransfer(THttpRequestSpec spec) : mSpec(std::move(spec)), mMulti(curl_multi_init())
    {
        mThread = std::thread([this] { Run(); });
    }

    ~TCurlTransfer() override
    {
        Cancel();
        if (mThread.joinable())
            mThread.join();
    }

    // The acquire loads pair with the release stores in Finish, so a reader that sees mFinished
    // true also sees the final status and the body the worker wrote before it.
    int GetStatus() const override { return mStatus.load(std::memory_order_acquire); }
    const std::string& GetBody() const override { return mBody; }
    bool IsFinished() const override { return mFinished.load(std::memory_order_acquire); }

    void Cancel() override
    {
        // The flag is stored before the wakeup, so the worker sees it as soon as it is woken from
        // curl_multi_poll and its loop checks again.
        mCancel.store(true, std::memory_order_release);
        // Safe from any thread; the multi handle lives until the worker is joined.
        if (mMulti)
            curl_multi_wakeup(mMulti.get());
    }

private:
    static size_t OnData(char* bytes, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<TCurlTransfer*>(user);
        const size_t n = size * count;
        // Returning fewer bytes than given makes libcurl abort with a write error; cancellation,
        // redirects, sink failure and the size cap all stop the transfer this way.
        if (self->mCancel.load(std::memory_order_acquire))
            return 0;
        // A redirect's page is nobody's reply: not even part of it reaches the sink.
        if (IsRedirect(ResponseCode(self->mEasy)))
            return 0;
        if (self->mSpec.sink)
            return self->mSpec.sink->Write(bytes, n) ? n : 0;
        // Example: with maxBodyBytes 1000 and 900 bytes held, a 200-byte chunk sets mTooLong and
        // aborts, so no cut-off body is kept.
        if (self->mBody.size() + n > self->mSpec.maxBodyBytes) {
            self->mTooLong = true;
            return 0;
        }
        self->mBody.append(bytes, n);
        return n;
    }

    void Finish(int status)
    {
        mStatus.store(status, std::memory_order_release);
        mFinished.store(true, std::memory_order_release);
    }

    void Run()
    {
        // A sink that cannot open ends the request with no network activity, and its Close is not
        // called.
        if (mSpec.sink && !mSpec.sink->Open()) {
            Finish(kHttpSinkFailed);
            return;
        }
        const int status = Transfer();
        if (mSpec.sink)
            mSpec.sink->Close();
        if (status != kHttpComplete)
            mBody.clear();
        Finish(status);
    }

    int Transfer()
    {
        InitCurl();
        TEasy easy(curl_easy_init());
        if (!easy || !mMulti) {
            ReportFailure("Error creating connection (%s) %d", FailureKind(mSpec), int(CURLE_OUT_OF_MEMORY));
            return kHttpFailed;
        }
        CURL* e = easy.get();
        mEasy = e;
        curl_easy_setopt(e, CURLOPT_URL, mSpec.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are never followed: the form body (passwords included)
        // would go on to whatever host the reply names, over plain http too,
        // and another host's answer would pass for the server's.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, kHttpUserAgent);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(mSpec.connectTimeoutMs));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(mSpec.totalTimeoutMs));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!mSpec.trustFile.empty())
            curl_easy_setopt(e, CURLOPT_CAINFO, mSpec.trustFile.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TCurlTransfer::OnData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

        curl_slist* raw = curl_slist_append(nullptr, "Pragma: no-cache");
        if (mSpec.post) {
            const std::string type = "Content-Type: " + mSpec.contentType;
            // A failed append returns null, so the result is adopted only when non-null, and the
            // list built so far is kept.
            if (curl_slist* more = curl_slist_append(raw, type.c_str()))
                raw = more;
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(mSpec.body.size()));
            // libcurl does not copy POSTFIELDS, so mSpec.body must stay unchanged until the
            // transfer ends; it lives as long as this object.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, mSpec.body.c_str());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        // The header list must outlive the transfer; it is owned here until Transfer returns,
        // which happens after the handle is removed from the multi.
        THeaderList headers(raw);
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

        CURLM* m = mMulti.get();
        curl_multi_add_handle(m, e);
        CURLcode result = CURLE_OK;
        bool done = false;
        // Each pass drives the transfer and drains the completion messages, taking the result from
        // the DONE one.
        while (!done && !mCancel.load(std::memory_order_acquire)) {
            int running = 0;
            if (curl_multi_perform(m, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            // With no DONE message and nothing running, the loop ends with result still CURLE_OK;
            // otherwise it waits up to one second, cut short by Cancel's wakeup.
            if (!done && running > 0)
                curl_multi_poll(m, nullptr, 0, 1000, nullptr);
            else if (!done)
                done = true;
        }
        curl_multi_remove_handle(m, e);

        // A cancelled transfer reports failure whatever state it reached, without a log line.
        if (mCancel.load(std::memory_order_acquire))
            return kHttpFailed;
        const long code = ResponseCode(e);
        // The response code is checked before the result, so a 3xx reply whose body OnData refused
        // is reported as an unfollowed redirect and not as a write error.
        if (IsRedirect(code)) {
            ReportFailure("Error creating connection (%s): redirect %ld not followed", FailureKind(mSpec), code);
            return kHttpFailed;
        }
        if (result == CURLE_OK)
            return kHttpComplete;
        if (mTooLong)
            ReportFailure("HTTP reply longer than %zu bytes, dropped", mSpec.maxBodyBytes);
        else
            ReportFailure("Error creating connection (%s) %d: %s", FailureKind(mSpec), int(result),
                          curl_easy_strerror(result));
        return kHttpFailed;
    }

    THttpRequestSpec mSpec;
    TMulti mMulti;
    // The worker's handle while its transfer runs.
    CURL* mEasy = nullptr;
    std::string mBody;
    bool mTooLong = false;
    std::atomic<int> mStatus{kHttpRunning};
    std::atomic<bool> mCancel{false};
    std::atomic<bool> mFinished{false};
    std::thread mThread;
};

} // namespace

std::unique_ptr<THttpTransfer> StartCurlTransfer(THttpRequestSpec spec)
{
    InitCurl();
    return std::make_unique<TCurlTransfer>(std::move(spec));
}

} // namespace os
