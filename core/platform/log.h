#pragma once
// The engine's diagnostic log: "logfile.txt" in the per-user data folder,
// one line per LogMessage call, each prefixed with the local time in the C
// library's ctime layout with a two-digit day ("Thu Mar 04 10:11:12 2010:
// message\n").
//
// Opening the log moves the previous run's file to "logfile.old.txt" beside
// it (replacing an older one), so the file holds one run, and is
// kept near 100 KB by wrapping: once the write position passes 102400 bytes
// a banner is written at 51200 and new lines overwrite older ones after it,
// so the first 51200 bytes always keep the start of the run.
//
// Until OpenLog names a folder (and for hosted runs that never open one)
// lines are dropped. Every line opens, writes, flushes and closes the file,
// so the log is complete on disk after each call. LogMessage may be called
// from any thread; calls are serialised.

#include "core/platform/tstring.h"

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

// `text` is one of:
//  - nullptr (or empty): no log from now on;
//  - "__MEMORYMAX__=<n>": stores the memory limit n and leaves the log alone;
//  - a folder: created when missing (one level only); the log becomes
//    folder + "/logfile.txt"; an existing one becomes "logfile.old.txt"
//    (deleted when it cannot be moved) and writing starts at 0.
void OpenLog(const char* text);

// The current log file, or the empty text when no log is open.
TString GetLogFilePath();

// The 24-character line prefix for `when` in local time, English names
// whatever the locale: "Thu Mar 04 10:11:12 2010".
std::string FormatLogTime(std::time_t when);

// The most of one quoted text that a log line carries. Text from outside (a
// script's error, a name a script chose, a damaged file's bytes) is as
// long as its author likes, at every step if he likes, while the log keeps
// about 100 KB in all: its start says what it was.
inline constexpr size_t kLoggedTextBytes = 4096;

// The longest text LoggedText answers, however much its caller asks it to
// keep (a script's own error handler asks for the whole error): far more
// than any reader of an error needs, and far below the 2 GiB a TString
// holds, so a caller can build a line of its own around it.
inline constexpr size_t kLongestLoggedText = size_t(1) << 20;

// Text from outside as a log line quotes it. A log line must stay one line
// of text: control bytes and bytes that are no part of a UTF-8 character
// become "\xNN"; a backslash stays as it is. Only the first `kept` bytes of
// the text are written (a character that starts among them is kept whole),
// and no more than kLongestLoggedText bytes in all; a text cut short is
// followed by "... (<length> bytes)".
TString LoggedText(const char* text, size_t length, size_t kept = kLoggedTextBytes);
TString LoggedText(const char* text);
TString LoggedText(const TString& text);

// printf-style; appends one line, control characters inside it escaped ("\n", "\x1B"). Never fails
// towards the caller: a line that cannot be written is dropped and the next call tries again.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: how the log file is opened (fopen by default; nullptr restores
// it). Lets tests make opening fail while the file exists.
using TLogFileOpener = FILE* (*)(const char* path, const char* mode);
void SetLogFileOpener(TLogFileOpener opener);
