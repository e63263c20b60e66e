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

// printf-style; appends one line, control characters inside it escaped ("\n", "\x1B"). Never fails
// towards the caller: a line that cannot be written is dropped and the next call tries again.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: how the log file is opened (fopen by default; nullptr restores
// it). Lets tests make opening fail while the file exists.
using TLogFileOpener = FILE* (*)(const char* path, const char* mode);
void SetLogFileOpener(TLogFileOpener opener);
