/*
 * Checks the command-line helpers: word-start option matching, the cheat code, the work folder,
 * word values, hexadecimal host handles, and options= pairs applied to the settings map.
 */
#include "core/platform/engineoptions.h"

#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EngineOptions, OptionsCountOnlyWhereAWordStarts)
{
    struct {
        const char* commandLine;
        const char* option;
        bool found;
    } const cases[] = {
        {"-msn", "-msn", true},
        {"-x -msn", "-msn", true},
        {"-x\t-msn", "-msn", true},
        {"-url=http://a/-msn", "-msn", false},
        {"-wd=/games/-zylom/x -zylom", "-zylom", true},
        {"x--multiple", "--multiple", false},
        {"", "-msn", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasOption(c.commandLine, c.option), c.found) << c.commandLine;
    EXPECT_FALSE(HasOption(nullptr, "-msn"));
}

TEST(EngineOptions, CheatCodeSkipsOneSeparator)
{
    struct {
        const char* commandLine;
        const char* code;
    } const cases[] = {
        {"--cheat 1234 -wd=x", "1234"},
        {"--cheat=99", "99"},
        {"--cheat  7", ""}, // the second blank ends the word at once
        {"-a --cheat", ""}, // at the very end: nothing past the terminator
        {"-a --cheat ", ""},
        {"-a", ""},
    };
    // The code is the word after "--cheat" and one blank or '=', running to the next blank, so
    // "--cheat=99" gives "99".
    for (const auto& c : cases)
        EXPECT_STREQ(GetCheatCode(c.commandLine).CStr(), c.code) << c.commandLine;
}

TEST(EngineOptions, WorkFolderQuotedOrToTheFirstBlank)
{
    struct {
        const char* commandLine;
        bool found;
        const char* folder;
    } const cases[] = {
        {"-wd=\"/my games/x\" -msn", true, "/my games/x"},
        {"-wd=/games/x -msn", true, "/games/x"},
        {"-wd=\"/open ended", true, "/open ended"},
        {"-wd=", true, ""},
        {"-msn", false, ""},
    };
    // A quoted folder runs to the closing quote or to the end of the line, an unquoted one to the
    // first blank; "-wd=" alone still counts as found, with an empty folder.
    for (const auto& c : cases) {
        TString folder;
        EXPECT_EQ(GetWorkFolder(c.commandLine, folder), c.found) << c.commandLine;
        EXPECT_STREQ(folder.CStr(), c.folder) << c.commandLine;
    }
}

TEST(EngineOptions, WordValuesAndHostHandles)
{
    EXPECT_STREQ(GetOptionWord("-url=http://x/y -msn", "-url=").CStr(), "http://x/y");
    EXPECT_STREQ(GetOptionWord("-msn", "-url=").CStr(), "");
    unsigned handle = 0;
    // The handle after "-wnd=" is read as hexadecimal in either case, so "1aF" gives 0x1af (431);
    // non-hex text or a missing option gives false.
    EXPECT_TRUE(GetHostHandle("-wnd=1aF", handle));
    EXPECT_EQ(handle, 0x1afu);
    EXPECT_FALSE(GetHostHandle("-wnd=zz", handle));
    EXPECT_FALSE(GetHostHandle("-msn", handle));
}

TEST(EngineOptions, OptionPairsBecomeSettingsInOrder)
{
    struct {
        const char* commandLine;
        const char* settings; // "key=value;" in map order
    } const cases[] = {
        {"options=a=1&b=2 -x", "a=1;b=2;"},
        {"options=a=1 b=2", "a=1;b=2;"},
        {"options=a", ""},
        {"options= a=1", ""},
        {"options=a=&b=2", "a=;b=2;"},
        {"-x options=k=v&", "k=v;"},
        {"-url=options=a=1", ""}, // not where a word starts
        {"options=a=1&a=2", "a=2;"},
    };
    for (const auto& c : cases) {
        // The settings map is global, so it is cleared before each case and after the last. The
        // cases expect a later duplicate key to overwrite the earlier one, and a lone key without
        // '=' to add nothing.
        SettingsMap().clear();
        ApplyOptionPairs(c.commandLine);
        std::string settings;
        for (const auto& [key, value] : SettingsMap())
            settings += std::string(key.CStr()) + "=" + value.CStr() + ";";
        EXPECT_EQ(settings, c.settings) << c.commandLine;
    }
    SettingsMap().clear();
}

} // namespace
