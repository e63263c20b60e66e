/*
 * Writes failure reports to the log through one function-local static instance; a null message or
 * file is logged as empty text.
 */
#include "core/platform/failure.h"

#include "core/platform/log.h"

void TFailure::Report(const char* message, int line, const char* file)
{
    LogMessage("%s(%d): %s", file ? file : "", line, message ? message : "");
}

void TFailure::ReportMessage(const char* message)
{
    LogMessage("%s", message ? message : "");
}

TFailure* TFailure::GetInstance()
{
    static TFailure instance;
    return &instance;
}
