// The harness module ("qzHarness.dll", installed in the assets folder of a
// test installation). Its TestHook takes "--harness=SCRIPT",
// "--harness-out=FOLDER" and "--harness-assets=FOLDER" (where the scenes'
// manifests are read: an installation ships none, so a run from one names
// the build's assets folder; by default the assets folder beside the
// program) out of the command line the program sees, reads
// the script and runs it on a thread of its own. The outcome goes to
// FOLDER/harness-result.txt ("passed", or "failed: " and the reason) and to
// standard error; a failed run makes the program quit so it does not
// wait for input that never comes. Without "--harness=" it does nothing.

#include "core/os/window/messages.h"
#include "core/os/window/windowexports.h"
#include "core/platform/harnessapi.h"
#include "tools/harness/harnessrunner.h"
#include "tools/harness/harnessscript.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace harness;

// The option's value: up to the closing quote when quoted, else up to the
// next blank. The option and its value are cut out of `commandLine`.
bool TakeOption(std::string& commandLine, const std::string& option, std::string& value)
{
    const size_t at = commandLine.find(option);
    if (at == std::string::npos)
        return false;
    size_t start = at + option.size();
    size_t end = 0;
    if (start < commandLine.size() && commandLine[start] == '"') {
        ++start;
        end = commandLine.find('"', start);
        value = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
        end = end == std::string::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find(' ', start);
        if (end == std::string::npos)
            end = commandLine.size();
        value = commandLine.substr(start, end - start);
    }
    size_t cutFrom = at;
    // A quoted element ("--harness=a b") was quoted whole by the launcher.
    if (cutFrom > 0 && commandLine[cutFrom - 1] == '"' && end < commandLine.size() &&
        commandLine[end] == '"') {
        --cutFrom;
        ++end;
    }
    if (cutFrom > 0 && commandLine[cutFrom - 1] == ' ')
        --cutFrom;
    commandLine.erase(cutFrom, end - cutFrom);
    return true;
}

std::string ProgramPath()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The assets folder beside the program.
std::string AssetsFolder()
{
    return std::filesystem::path(ProgramPath()).parent_path().string() + "/assets/";
}

// The class name the program registers its main window under.
std::string MainWindowClassName()
{
    const std::string path = ProgramPath();
    std::string name;
    for (const char c : path) {
        if (c != '/' && c != ':')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name + "_WNDCLASS";
}

class TProgramTarget : public THarnessTarget {
public:
    static constexpr int kReplySize = 65536;

    uint32_t FindMainWindow() override { return HmFindWindow(mClassName.c_str()); }
    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        return HmPostMessage(window, message, wParam, lParam) != 0;
    }
    bool Ask(const std::string& request, std::string& reply, uint32_t timeoutMs) override
    {
        // A board of many pieces runs to a few kilobytes.
        std::vector<char> buffer(kReplySize);
        if (!HmHarnessRequest(request.c_str(), buffer.data(), kReplySize, timeoutMs))
            return false;
        reply = buffer.data();
        return true;
    }
    // Ends with '/'.
    void SetAssetsFolder(std::string folder) { mAssetsFolder = std::move(folder); }
    bool ReadAsset(const std::string& path, std::string& text) override
    {
        // Only below the assets folder: no way out of it.
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos)
            return false;
        std::ifstream file(mAssetsFolder + path);
        std::stringstream content;
        content << file.rdbuf();
        text = content.str();
        return static_cast<bool>(file);
    }
    uint64_t NowMs() override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Pause(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::string mClassName = MainWindowClassName();
    std::string mAssetsFolder = AssetsFolder();
};

class THarness {
public:
    // With a `scriptError` the run only waits for the main window, then
    // fails with it and closes the program.
    // Manifests come from `assetsFolder` (ending with '/') when it is given.
    THarness(std::vector<TStep> steps, std::string outputFolder, std::string scriptError,
             std::string assetsFolder)
        : mSteps(std::move(steps)), mOutputFolder(outputFolder), mScriptError(std::move(scriptError)),
          mRunner(mTarget, std::move(outputFolder))
    {
        if (!assetsFolder.empty())
            mTarget.SetAssetsFolder(std::move(assetsFolder));
    }
    ~THarness()
    {
        mRunner.RequestStop();
        if (mThread.joinable())
            mThread.join();
    }

    // Starts the thread; the handle of its window once it has one.
    uint32_t Start()
    {
        std::promise<uint32_t> registered;
        std::future<uint32_t> handle = registered.get_future();
        mThread = std::thread([this, &registered] { Main(registered); });
        return handle.get();
    }

private:
    static int OnPost(void* context, uint32_t, uint32_t message, uintptr_t, intptr_t)
    {
        if (message == os::kWmQuit)
            static_cast<THarness*>(context)->mRunner.RequestStop();
        return 1;
    }

    void Main(std::promise<uint32_t>& registered)
    {
        const uint32_t window = HmRegisterWindow("qzHarness", &THarness::OnPost, this);
        registered.set_value(window);
        const bool passed = mRunner.Run(mSteps) && mScriptError.empty();
        Report(passed);
        if (!passed) {
            // Quit, not close: a close may ask first, and nobody answers.
            if (const uint32_t main = mTarget.FindMainWindow())
                HmPostMessage(main, os::kWmQuit, 0, 0);
        }
        HmUnregisterWindow(window);
    }

    void Report(bool passed)
    {
        const std::string line =
            passed ? "passed" : "failed: " + (mScriptError.empty() ? mRunner.GetFailure() : mScriptError);
        std::fprintf(stderr, "harness: %s\n", line.c_str());
        std::ofstream(mOutputFolder + "harness-result.txt") << line << '\n';
    }

    std::vector<TStep> mSteps;
    std::string mOutputFolder;
    std::string mScriptError;
    TProgramTarget mTarget;
    THarnessRunner mRunner;
    std::thread mThread;
};

std::unique_ptr<THarness> gHarness;
std::string gCommandLine;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t TestHook(const char** commandLine)
{
    if (gHarness || !commandLine || !*commandLine)
        return 0;
    std::string text(*commandLine);
    std::string scriptPath;
    if (!TakeOption(text, "--harness=", scriptPath))
        return 0;
    std::string outputFolder;
    if (!TakeOption(text, "--harness-out=", outputFolder))
        outputFolder = FolderOf(scriptPath);
    else if (outputFolder.empty() || outputFolder.back() != '/')
        outputFolder += '/';
    std::string assetsFolder;
    if (TakeOption(text, "--harness-assets=", assetsFolder) && !assetsFolder.empty() &&
        assetsFolder.back() != '/')
        assetsFolder += '/';
    gCommandLine = text;
    *commandLine = gCommandLine.c_str();

    std::ifstream file(scriptPath);
    std::stringstream source;
    source << file.rdbuf();
    std::vector<TStep> steps;
    std::string error;
    if (!file)
        error = "cannot read " + scriptPath;
    else
        ParseScript(source.str(), steps, error);
    if (!error.empty()) {
        TStep waitMain;
        waitMain.kind = TStepKind::kWaitMain;
        steps.assign(1, waitMain);
    } else if (!steps.empty() && steps.front().kind == TStepKind::kSeed) {
        HmUseFakeClock(steps.front().seed);
    }
    gHarness = std::make_unique<THarness>(std::move(steps), outputFolder, error, std::move(assetsFolder));
    return gHarness->Start();
}
