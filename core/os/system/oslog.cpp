#include "core/os/system/oslog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace os {
namespace {

std::mutex gSinkMutex;
TFailureSink gSink;

} // namespace

void SetFailureSink(TFailureSink sink)
{
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink = std::move(sink);
}

void ReportFailure(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Copy the sink out so a slow sink does not hold up a replacement.
    TFailureSink sink;
    {
        std::lock_guard<std::mutex> lock(gSinkMutex);
        sink = gSink;
    }
    if (sink)
        sink(line);
}

} // namespace os
