/*
 * TSimpleHttp builds a request description (URL, method, form body and output file) through Open
 * and AddParam. Send hands a copy of it to os::StartHttpTransfer, which runs the transfer on a
 * worker. Each Open or Send first releases the current transfer: it is cancelled and parked in
 * mReleased. Reap later drops parked transfers once they report finished, so destroying them never
 * waits on the network. GetStatus, GetResult and GetResultLength poll the current transfer. The
 * destructor clears the parked ones, which waits for their cancelled workers.
 */
#include "core/services/http/simplehttp.h"

#include "core/platform/diskfiledata.h"
#include "core/platform/filemap.h"

#include <cstring>
#include <string>

namespace {

// The reply written to a disk file on the worker thread. The name is
// resolved on the main thread, since the file map belongs to it.
class TFileSink : public os::THttpSink {
public:
    explicit TFileSink(TString path) : mPath(std::move(path)) {}
    // An empty resolved path fails Open before any file is touched.
    bool Open() override { return mPath.Length() > 0 && mFile.Open(mPath, kFileWriteBinary); }
    bool Write(const void* bytes, size_t count) override
    {
        // A write succeeds only when every byte was written; the count is narrowed to int.
        return mFile.Write(bytes, int(count)) == int(count);
    }
    void Close() override { mFile.Close(); }

private:
    TString mPath;
    TDiskFileData mFile;
};

} // namespace

TSimpleHttp::TSimpleHttp() = default;

TSimpleHttp::~TSimpleHttp()
{
    Release();
    // Cancelled workers end at once; their destructors join them.
    mReleased.clear();
}

void TSimpleHttp::Release()
{
    if (mRequest) {
        mRequest->Cancel();
        // Moving the transfer out leaves mRequest empty, so GetStatus answers failed until the
        // next Send.
        mReleased.push_back(std::move(mRequest));
    }
    Reap();
}

void TSimpleHttp::Reap()
{
    std::erase_if(mReleased, [](const std::unique_ptr<os::THttpTransfer>& t) { return t->IsFinished(); });
}

void TSimpleHttp::Open(const char* url, bool post, const char* outputFile)
{
    mUrl = TString(url ? url : "");
    mOutputFile = TString(outputFile ? outputFile : "");
    mPost = post;
    mBody = TString("");
    mFirstParam = true;
    Release();
}

void TSimpleHttp::AddParam(const char* name, const char* value)
{
    TString pair = TString(name ? name : "") + "=" + UrlEscape(value);
    if (mPost) {
        if (!mFirstParam)
            mBody += '&';
        mBody += pair;
    } else {
        mUrl += mFirstParam ? '?' : '&';
        mUrl += pair;
    }
    mFirstParam = false;
}

void TSimpleHttp::AddIntParam(const char* name, int value)
{
    AddParam(name, TString::Format("%d", value).CStr());
}

void TSimpleHttp::Send(int flags)
{
    Send(flags, nullptr);
}

void TSimpleHttp::Send(int /*flags*/, std::shared_ptr<os::THttpSink> receiver)
{
    Release();
    os::THttpRequestSpec spec;
    spec.url = mUrl.CStr();
    spec.post = mPost;
    spec.body = mBody.CStr();
    spec.connectTimeoutMs = mConnectTimeoutMs;
    spec.totalTimeoutMs = mTotalTimeoutMs;
    // A receiver takes precedence over the output file; with neither, the reply is kept in memory.
    if (receiver)
        spec.sink = std::move(receiver);
    else if (mOutputFile.Length() > 0)
        spec.sink = std::make_shared<TFileSink>(ResolvePath(mOutputFile, false));
    mRequest = os::StartHttpTransfer(std::move(spec));
}

int TSimpleHttp::GetStatus()
{
    // Polling also reaps, so finished released transfers are freed without any further Open or
    // Send.
    Reap();
    return mRequest ? mRequest->GetStatus() : os::kHttpFailed;
}

const char* TSimpleHttp::GetResult()
{
    // Null while the reply goes to a file or the transfer has not completed.
    if (!mRequest || mOutputFile.Length() > 0 || mRequest->GetStatus() != os::kHttpComplete)
        return nullptr;
    return mRequest->GetBody().c_str();
}

int TSimpleHttp::GetResultLength()
{
    // The length comes from the body's size rather than from a scan for the first NUL, so embedded
    // NUL bytes are counted.
    return GetResult() ? int(mRequest->GetBody().size()) : 0;
}

void TSimpleHttp::SetTimeouts(int connectMs, int totalMs)
{
    mConnectTimeoutMs = connectMs;
    mTotalTimeoutMs = totalMs;
}

TString UrlEscape(const char* text)
{
    static constexpr char kEscaped[] = " \"#$%&+,/:;<=>?@[\\]^`{|}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!text)
        return TString("");
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Escaped bytes are written as '%' followed by their high and low nibbles in hex: ' '
        // (0x20) becomes "%20" and '&' (0x26) becomes "%26". Bytes outside the list, non-ASCII
        // ones included, pass through unchanged.
        if (std::strchr(kEscaped, *p)) {
            const auto byte = static_cast<unsigned char>(*p);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += *p;
        }
    }
    return TString(out.data(), int(out.size()));
}
