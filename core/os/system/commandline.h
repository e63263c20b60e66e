#pragma once
// The program's arguments joined back into the one command-line string the
// engine's option readers search, as a desktop program would receive it.

#include <string>

namespace os {

// argv[1..argc-1] joined with single blanks; argv[0] (the program) is left
// out. An element holding a blank or tab, or an empty one, is quoted; for an
// option of the form "-name=value" only the value is quoted
// (-wd="/my games"), which is how such options are typed and read.
std::string JoinCommandLine(int argc, const char* const* argv);

} // namespace os
