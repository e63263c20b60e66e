#include "core/platform/log.h"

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

// ctime() text without its newline; "?" padded when the time is unusable.
std::string TimeText()
{
    std::time_t now = std::time(nullptr);
    // ctime's static buffer is only touched under the log mutex.
    const char* text = std::ctime(&now);
    if (!text)
        return std::string(24, '?');
    std::string result(text);
    if (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}

} // namespace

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
            std::strlen(text) > kMemoryMaxTagLength + 1 ? std::atoi(text + kMemoryMaxTagLength + 1) : 0;
        return;
    }
    std::error_code error;
    std::filesystem::create_directory(text, error);
    state.mPath = std::string(text) + "/logfile.txt";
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
    std::string line = TimeText();
    line += ": ";
    line += message.CStr();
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

void SetLogFileOpener(TLogFileOpener opener)
{
    TLogState& state = State();
    std::lock_guard<std::mutex> lock(state.mMutex);
    state.mOpen = opener;
}
