#pragma once
// Failure lines of the operating-system layer. The layer sits below the
// engine's log, so it reports through a sink that the platform installs at
// start-up; until then (and in tests that do not care) lines are dropped.

#include <functional>
#include <string>

namespace os {

// Receives one finished line, without a trailing newline. Called from any
// thread; the sink serialises itself.
using TFailureSink = std::function<void(const std::string& line)>;

// Replaces the sink for the whole process; an empty function drops lines.
void SetFailureSink(TFailureSink sink);

// printf-style failure line through the sink (at most 1023 bytes).
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace os
