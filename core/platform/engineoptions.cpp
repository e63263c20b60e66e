/*
 * Reads engine options out of one command-line string. FindOption accepts an option name only at
 * the start of the line or after a space or tab. The getters take the text after the name, usually
 * up to the next blank. Work folders may be quoted, host handles are hexadecimal, and the
 * "options=" list is split into key=value pairs that go to the settings.
 */
#include "core/platform/engineoptions.h"

#include "core/platform/settings.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

const char* SkipToBlank(const char* text)
{
    while (*text && !IsBlank(*text))
        ++text;
    return text;
}

// What follows the option's name, or null when the option is not given.
const char* OptionValue(const char* commandLine, const char* option)
{
    const char* at = FindOption(commandLine, option);
    return at ? at + std::strlen(option) : nullptr;
}

} // namespace

const char* FindOption(const char* commandLine, const char* option)
{
    // A null line, a null option or an empty option finds nothing.
    if (!commandLine || !option || !*option)
        return nullptr;
    // The search restarts one character past each hit, so in "x--cheat --cheat" the first hit
    // (after 'x') is passed over and the second is returned. Only the start of a match is checked,
    // so "--cheatx" also matches "--cheat".
    for (const char* at = std::strstr(commandLine, option); at; at = std::strstr(at + 1, option)) {
        if (at == commandLine || IsBlank(at[-1]))
            return at;
    }
    return nullptr;
}

bool HasOption(const char* commandLine, const char* option)
{
    return FindOption(commandLine, option) != nullptr;
}

TString GetOptionWord(const char* commandLine, const char* option)
{
    const char* start = OptionValue(commandLine, option);
    if (!start)
        return TString();
    // The word runs from just after the name to a blank or the end. With option "-x=" and line
    // "-x=en more", the result is "en"; it is empty when a blank follows the name directly.
    return TString(start, static_cast<int>(SkipToBlank(start) - start));
}

TString GetCheatCode(const char* commandLine)
{
    const char* start = OptionValue(commandLine, "--cheat");
    if (!start)
        return TString();
    // The separator is skipped whatever it is, but never the terminator.
    if (!*start)
        return TString();
    // Whatever character follows the name is dropped, so "--cheat=ABC" and "--cheat:ABC" both give
    // "ABC".
    ++start;
    return TString(start, static_cast<int>(SkipToBlank(start) - start));
}

bool GetWorkFolder(const char* commandLine, TString& folder)
{
    const char* start = OptionValue(commandLine, "-wd=");
    if (!start)
        return false;
    const char* end;
    // A quoted folder runs to the closing quote, so it may hold spaces. Without a closing quote it
    // runs to the end of the line.
    if (*start == '"') {
        ++start;
        end = std::strchr(start, '"');
        if (!end)
            end = start + std::strlen(start);
    } else {
        end = SkipToBlank(start);
    }
    folder = TString(start, static_cast<int>(end - start));
    return true;
}

bool GetHostHandle(const char* commandLine, unsigned& handle)
{
    const char* start = OptionValue(commandLine, "-wnd=");
    if (!start)
        return false;
    char* end = nullptr;
    // The digits are read in base 16, so "-wnd=1A2B" gives 0x1A2B. No digits, or a value above 32
    // bits, returns false and leaves handle unchanged.
    unsigned long value = std::strtoul(start, &end, 16);
    if (end == start || value > 0xFFFFFFFFul)
        return false;
    handle = static_cast<unsigned>(value);
    return true;
}

void ApplyOptionPairs(const char* commandLine)
{
    const char* rest = OptionValue(commandLine, "options=");
    if (!rest)
        return;
    // Pairs are separated by '&', and the last value runs to a space or the end. With
    // "options=a=1&b=2", settings a and b get "1" and "2".
    while (*rest && !IsBlank(*rest)) {
        const char* equals = std::strchr(rest, '=');
        if (!equals)
            return;
        TString key(rest, static_cast<int>(equals - rest));
        const char* value = equals + 1;
        const char* end = std::strchr(value, '&');
        if (!end) {
            end = value;
            while (*end && *end != ' ')
                ++end;
        }
        SetSetting(key, TString(value, static_cast<int>(end - value)));
        // The separator is stepped over, but the terminator is not, so the loop condition sees it
        // and stops.
        rest = *end ? end + 1 : end;
    }
}
