// The command-line readers: options searched in the joined command line,
// the cheat code, the work folder, the host handle and "options=" pairs;
// and the joining of arguments itself (NUL bytes separate them here).
#include "tests/fuzz/fuzzsupport.h"

#include "core/os/system/commandline.h"
#include "core/platform/engineoptions.h"
#include "core/platform/settings.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments{"hollowmere"};
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const std::string joined = os::JoinCommandLine(int(argv.size()), argv.data());
    // The readers see a NUL-terminated text, as the process's command line is.
    for (const char* line : {text.c_str(), joined.c_str()}) {
        HasOption(line, "--multiple");
        GetOptionWord(line, "-url=");
        GetCheatCode(line);
        TString folder;
        GetWorkFolder(line, folder);
        unsigned handle = 0;
        GetHostHandle(line, handle);
        ApplyOptionPairs(line);
    }
    SettingsMap().clear();
    return 0;
}
