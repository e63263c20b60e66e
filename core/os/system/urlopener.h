#pragma once
// Opening a web page in the user's browser. Only http and https links are
// opened, each handed to the browser program as one argument without a
// shell in between.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Starts `program` (searched on PATH; "xdg-open" when empty) with `url` as
// its only argument and does not wait for it. False (with a failure line)
// for any other kind of link or when the program cannot be started.
bool OpenUrl(std::string_view url, std::string_view program = {});

// Whether `url` is an http or https link (scheme case-insensitive, followed
// by "://" and at least one character).
bool IsWebUrl(std::string_view url);

// Test hook: replaces how programs are started; `argv[0]` is the program.
// An empty function restores the real starter.
using TProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void SetProgramLauncher(TProgramLauncher launcher);

} // namespace os
