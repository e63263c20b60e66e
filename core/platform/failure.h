#pragma once
// Reports failures with a source position to the log. One process-wide
// instance; subsystems that report script failures (the particle scripts)
// reach it through GetInstance.

class TFailure {
public:
    virtual ~TFailure() = default;
    // Logs "<file>(<line>): <message>".
    virtual void Report(const char* message, int line, const char* file);
    // Logs the message as it is ("%" is not expanded).
    virtual void ReportMessage(const char* message);

    // Never null; lives for the whole process.
    static TFailure* GetInstance();
};
