#pragma once
// Readers for the options of the engine's command line (one string, as the
// desktop hands it over). Options are case-sensitive and recognised only
// where a word starts (at the beginning or after a blank), so "-msn" inside
// a "-url=" value or a folder name switches nothing. A value starts right
// after the option text.

#include "core/platform/tstring.h"

// Where `option` starts in `commandLine` as a word; null when absent.
const char* FindOption(const char* commandLine, const char* option);
bool HasOption(const char* commandLine, const char* option);

// The text after `option` up to the first blank (empty when absent).
TString GetOptionWord(const char* commandLine, const char* option);

// "--cheat": the text that starts one character after the option (that
// character is skipped whatever it is) up to the next blank. Empty when the
// option is absent or ends the command line.
TString GetCheatCode(const char* commandLine);

// "-wd=": a value starting with a double quote runs to the next double
// quote (or the end), without the quotes; else to the first blank.
// False when the option is absent.
bool GetWorkFolder(const char* commandLine, TString& folder);

// "-wnd=": the hexadecimal number after the option; false when absent or
// not a number.
bool GetHostHandle(const char* commandLine, unsigned& handle);

// Every key=value pair after the first "options=", stored with SetSetting
// in order. Pairs are separated by "&"; a pair with no "&" after it ends at
// a blank, and the list ends at a blank or a word without "=".
void ApplyOptionPairs(const char* commandLine);
