// portalhost: starts the game as a portal host would and shows what passes
// between them.
//
//   portalhost [--answer] [--seconds N] [--until PREFIX] PROGRAM [ARGUMENTS...]
//
// PROGRAM gets "-wnd=<descriptor>" before ARGUMENTS (add "-msn" or
// "-zylom" there). Every command the game posts is printed on its own line
// with the milliseconds since the start. Each line typed on standard input
// that holds a number is sent as that host message (1 menu, 2 wait, 3 end
// of wait, 4 hold, 5/6/9/10 resume, 7 start of play, 8 restart). With
// --answer the host answers by itself: 7 to "SessionReady", 5 to every
// other command that hands it control. With --seconds the host goes away
// after N seconds, which ends the game; with --until it goes away once the
// game has posted a command beginning with PREFIX, and the exit status is
// 1 when it never did. Otherwise the exit status is the game's.

#include "tools/portalhost/testhost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Commands after which an MSN host holds the game until it answers.
constexpr const char* kHandOvers[] = {"GameEnd(", "GameBreak(", "GameReady(", "LoadBroadcast("};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void Answer(TPortalTestHost& host, const std::string& command)
{
    if (StartsWith(command, "SessionReady(")) {
        host.Send(7);
        return;
    }
    for (const char* prefix : kHandOvers) {
        if (StartsWith(command, prefix)) {
            host.Send(5);
            return;
        }
    }
}

void ReadRequests(TPortalTestHost& host, std::string& line, bool& inputOpen)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (inputOpen && poll(&input, 1, 0) > 0) {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) != 1) {
            inputOpen = false;
            break;
        }
        if (byte != '\n') {
            line.push_back(byte);
            continue;
        }
        char* end = nullptr;
        const long number = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && number > 0 && number < 0x10000) {
            host.Send(static_cast<uint32_t>(number));
            std::printf("host: sent %ld\n", number);
            std::fflush(stdout);
        }
        line.clear();
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool answer = false;
    long seconds = -1;
    std::string until;
    bool seen = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--answer") == 0)
            answer = true;
        else if (std::strcmp(argv[first], "--seconds") == 0 && first + 1 < argc)
            seconds = std::strtol(argv[++first], nullptr, 10);
        else if (std::strcmp(argv[first], "--until") == 0 && first + 1 < argc)
            until = argv[++first];
        else
            break;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: portalhost [--answer] [--seconds N] [--until PREFIX] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }

    TPortalTestHost host;
    if (!host.IsReady() ||
        !host.Launch(argv[first], std::vector<std::string>(argv + first + 1, argv + argc))) {
        std::fprintf(stderr, "portalhost: cannot start %s\n", argv[first]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string line;
    bool inputOpen = true;
    int status = 0;
    while (!host.HasExited(status)) {
        const long elapsed = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        for (const std::string& command : host.TakeCommands()) {
            std::printf("%8ld ms  %s\n", elapsed, command.c_str());
            std::fflush(stdout);
            if (answer)
                Answer(host, command);
            if (!until.empty() && !seen && StartsWith(command, until.c_str())) {
                seen = true;
                std::printf("host: closing\n");
                std::fflush(stdout);
                host.Close();
            }
        }
        ReadRequests(host, line, inputOpen);
        if (seconds >= 0 && elapsed >= seconds * 1000 && host.IsReady()) {
            std::printf("host: closing\n");
            std::fflush(stdout);
            host.Close();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const std::string& command : host.TakeCommands())
        std::printf("           %s\n", command.c_str());
    std::printf("host: game ended with %d\n", status);
    if (!until.empty() && !seen)
        return 1;
    return status;
}
