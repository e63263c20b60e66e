/*
 * Tests three OS helpers: joining argv back into one command line, opening web links through a
 * replaceable program launcher with refusals reported to the failure sink, and the message box
 * writing to standard error when SDL has no display.
 */
#include "core/os/system/commandline.h"
#include "core/os/system/messagebox.h"
#include "core/os/system/oslog.h"
#include "core/os/system/urlopener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(OsCommandLine, ArgumentsJoinBackWithBlanksQuoted)
{
    struct Case {
        std::vector<const char*> argv; // argv[0] is the program
        const char* line;
    };
    const Case cases[] = {
        {{"game"}, ""},
        {{"game", "-msn"}, "-msn"},
        {{"game", "--cheat", "1234", "-wd=x"}, "--cheat 1234 -wd=x"},
        {{"game", "options=a=1&b=2", "-x"}, "options=a=1&b=2 -x"},
        {{"game", "-wd=/home/ann/my games"}, "-wd=\"/home/ann/my games\""},
        {{"game", "two words"}, "\"two words\""},
        {{"game", "tab\there"}, "\"tab\there\""},
        {{"game", "", "-x"}, "\"\" -x"},
        {{"game", "-a b=c"}, "\"-a b=c\""},
    };
    // argv[0] is dropped and the rest joined with single blanks. An argument holding a blank or
    // tab, or an empty one, is quoted. When the blank comes after '=', only the value is quoted
    // ("-wd=..."); "-a b=c", with its blank before '=', is quoted whole.
    for (const Case& c : cases)
        EXPECT_EQ(os::JoinCommandLine(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
    // No arguments and a null argv give an empty line.
    EXPECT_EQ(os::JoinCommandLine(0, nullptr), "");
}

TEST(OsUrlOpener, OnlyWebLinksAreOpenedAsOneArgument)
{
    std::vector<std::vector<std::string>> started;
    // The recorder stands in for the launcher and answers true, so no program is started.
    os::SetProgramLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    std::vector<std::string> failures;
    os::SetFailureSink([&](const std::string& line) { failures.push_back(line); });

    struct Case {
        const char* url;
        bool opens;
    };
    // Only http or https, in any case, with something after "://", at the very start of the
    // string, opens. The URL is passed unchanged as one argument, so blanks or shell characters in
    // it do not split it.
    const Case cases[] = {
        {"http://example.com/a b", true},
        {"HTTPS://example.com/?q=1;rm -rf /", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"-http://example.com", false},
        {" http://example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        started.clear();
        EXPECT_EQ(os::OpenUrl(c.url), c.opens) << c.url;
        if (c.opens)
            EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        else
            EXPECT_TRUE(started.empty()) << c.url;
    }
    // Each of the 7 refused links logs one failure line.
    EXPECT_EQ(failures.size(), 7u);

    started.clear();
    // A second argument names the program to use in place of xdg-open.
    EXPECT_TRUE(os::OpenUrl("https://example.com", "firefox"));
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"firefox", "https://example.com"}}));

    // The real starter: a program that exists and one that does not.
    os::SetProgramLauncher(nullptr);
    // The real launcher reports success for a program that exists and failure for a name that runs
    // nothing.
    EXPECT_TRUE(os::OpenUrl("https://example.com", "true"));
    EXPECT_FALSE(os::OpenUrl("https://example.com", "hm-no-such-program-here"));
    os::SetFailureSink(nullptr);
}

TEST(OsMessageBox, WithoutADisplayTheMessageGoesToStandardError)
{
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string keep = saved ? saved : "";
    // With either driver there is no display: ShowMessageBox answers false and writes "title:
    // text" and a newline to standard error.
    for (const char* driver : {"offscreen", "dummy"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(
            os::ShowMessageBox("Hollowmere", "Could not start: no display", os::TMessageBoxKind::kError));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Hollowmere: Could not start: no display\n");
    }
    // Puts SDL_VIDEODRIVER back as it was, or removes it if it was not set.
    if (saved)
        setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

} // namespace
