#include "core/platform/log.h"

#include "core/os/system/unicode.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace {

constexpr unsigned long kWrapAbove = 102400;
constexpr unsigned long kWrapTo = 51200;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
constexpr char kMemoryMaxTag[] = "__MEMORYMAX__";
constexpr size_t kMemoryMaxTagLength = sizeof(kMemoryMaxTag) - 1;

struct TLogState {
    std::mutex mMutex;
    std::string mPath; // empty: no log
    unsigned long mPosition = 0;
    int mMemoryLimit = 0; // kept for the memory manager; nothing reads it yet
    TLogFileOpener mOpen = nullptr;
};

TLogState& State()
{
    static TLogState state;
    return state;
}

FILE* FopenFile(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

// Opens the log for writing in place. A missing file is created, but an
// existing one is never truncated: when it cannot be opened for update
// (permissions, descriptor shortage) the line is dropped instead.
FILE* OpenForUpdate(TLogFileOpener open, const std::string& path)
{
    if (FILE* file = open(path.c_str(), "r+"))
        return file;
    return open(path.c_str(), "wx");
}

// Messages carry text from outside (server replies, file names, script
// errors); a line break inside one would forge a log line of its own. So
// every control character but the tab is written as an escape ("\n", "\r",
// "\x1B"), save the line ends that close the message.
void AppendEscaped(std::string& line, const char* message)
{
    size_t length = std::strlen(message);
    size_t body = length;
    while (body > 0 && message[body - 1] == '\n')
        --body;
    for (size_t i = 0; i < body; ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
            line += escape;
        } else {
            line += char(c);
        }
    }
    line.append(message + body, length - body);
}

} // namespace

std::string FormatLogTime(std::time_t when)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!localtime_r(&when, &local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11)
        return std::string(24, '?');
    // Written by hand rather than with ctime (which pads the day with a
    // blank) or strftime (whose names follow the locale).
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[local.tm_wday],
                  kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

void OpenLog(const char* text)
{
    TLogState& state = State();
    std::lock_guard<std::mutex> lock(state.mMutex);
    if (!text || !*text) {
        state.mPath.clear();
        return;
    }
    if (std::strncmp(text, kMemoryMaxTag, kMemoryMaxTagLength) == 0) {
        // The number follows "__MEMORYMAX__=".
        state.mMemoryLimit =
            std::strlen(text) > kMemoryMaxTagLength + 1 ? TString(text + kMemoryMaxTagLength + 1).ToInt() : 0;
        return;
    }
    std::error_code error;
    std::filesystem::create_directory(text, error);
    state.mPath = std::string(text) + "/logfile.txt";
    // Each run starts its own log, but the previous one is kept beside it:
    // after a crash, that is the log the player or a developer needs.
    std::filesystem::rename(state.mPath, std::string(text) + "/logfile.old.txt", error);
    if (error)
        std::filesystem::remove(state.mPath, error);
    state.mPosition = 0;
}

TString GetLogFilePath()
{
    TLogState& state = State();
    std::lock_guard<std::mutex> lock(state.mMutex);
    return TString(state.mPath.c_str());
}

void LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TString message = TString::FormatV(format, args);
    va_end(args);

    TLogState& state = State();
    std::lock_guard<std::mutex> lock(state.mMutex);
    if (state.mPath.empty())
        return;
    FILE* file = OpenForUpdate(state.mOpen ? state.mOpen : &FopenFile, state.mPath);
    if (!file)
        return;
    std::string line = FormatLogTime(std::time(nullptr));
    line += ": ";
    AppendEscaped(line, message.CStr());
    line += '\n';
    if (state.mPosition > kWrapAbove) {
        std::fseek(file, static_cast<long>(kWrapTo), SEEK_SET);
        std::fwrite(kWrapBanner, 1, sizeof(kWrapBanner) - 1, file);
        state.mPosition = kWrapTo;
    } else {
        std::fseek(file, static_cast<long>(state.mPosition), SEEK_SET);
    }
    std::fwrite(line.data(), 1, line.size(), file);
    long end = std::ftell(file);
    if (end >= 0)
        state.mPosition = static_cast<unsigned long>(end);
    std::fflush(file);
    std::fclose(file);
}

TString LoggedText(const char* text, size_t length, size_t kept)
{
    static_assert(kLongestLoggedText < INT_MAX / 2, "a logged text fits a TString with a line around it");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min({length, kept, kLongestLoggedText}));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length && i < kept) {
        const unsigned char c = bytes[i];
        size_t used = 1;
        if (c >= 0x80) {
            // A well-formed character is kept; a bad byte decodes alone.
            os::DecodeUtf8Sequence(bytes + i, length - i, used);
            used = std::max<size_t>(used, 1);
        }
        const bool plain = (c >= 0x20 && c < 0x7F) || used > 1;
        if (out.size() + (plain ? used : 4) > kLongestLoggedText)
            break;
        if (plain) {
            out.append(text + i, used);
        } else {
            const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 4);
        }
        i += used;
    }
    if (i < length)
        out += "... (" + std::to_string(length) + " bytes)";
    return TString(out.c_str(), int(out.size()));
}

TString LoggedText(const char* text)
{
    return text ? LoggedText(text, std::strlen(text)) : TString();
}

TString LoggedText(const TString& text)
{
    return LoggedText(text.CStr(), size_t(text.Length()));
}

void SetLogFileOpener(TLogFileOpener opener)
{
    TLogState& state = State();
    std::lock_guard<std::mutex> lock(state.mMutex);
    state.mOpen = opener;
}
