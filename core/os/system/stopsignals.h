#pragma once
// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C in a terminal) ask the
// program to end cleanly, as a quit from the game does: no question, no
// lost save. A handler may only do async-signal-safe work, so it records
// the request in a flag that the main loop reads on its next pass. The
// first signal also gives the signal back its default action, so a second
// one ends a program that no longer answers.
//
// One owner at a time; while it lives, SDL keeps its own handlers out
// (they would turn the signal into a close request that waits for an
// answer).

namespace os {

class TStopSignals {
public:
    // Installs the handlers and clears an earlier request.
    TStopSignals();
    // Puts back the handlers found at construction.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // Whether a stop signal arrived since construction. Any thread.
    static bool Requested();
    // The signal that asked (SIGTERM or SIGINT), 0 while none did.
    static int Signal();
};

} // namespace os
