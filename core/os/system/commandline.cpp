/*
 * Rebuilds one command-line string from argv. It puts double quotes around each argument that is
 * empty or holds a blank or tab.
 */
#include "core/os/system/commandline.h"

#include <string_view>

namespace os {

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    // A null argv yields an empty line.
    for (int i = 1; i < argc && argv; ++i) {
        // A null element counts as empty, so it comes out as "".
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (i > 1)
            line += ' ';
        const bool blank = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
        if (!blank) {
            line += arg;
            continue;
        }
        const size_t eq = arg.find('=');
        // The argument counts as an option only when the text before '=' has no blank. So -wd=/my
        // games becomes -wd="/my games", while "-a b=c" is quoted whole.
        const bool option = !arg.empty() && arg[0] == '-' && eq != std::string_view::npos &&
                            arg.substr(0, eq).find_first_of(" \t") == std::string_view::npos;
        const size_t quoteAt = option ? eq + 1 : 0;
        line += arg.substr(0, quoteAt);
        line += '"';
        line += arg.substr(quoteAt);
        line += '"';
    }
    return line;
}

} // namespace os
