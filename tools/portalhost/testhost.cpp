/*
 * Implements the test host over a connected pair of local stream sockets: the constructor keeps
 * one end as the game's descriptor and gives the other to the host channel. Launch names the
 * game's end in "-wnd=" for a spawned child, then closes its own copy so that only the child holds
 * it. Poll drains the channel and keeps every record, and it rebuilds text commands from the two
 * parameters of each WM_USER message. TakeCommands and TakeRecords poll first, then hand over what
 * has gathered and leave it empty.
 */
#include "tools/portalhost/testhost.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// WM_USER's number; records with any other number are kept but add no command text.
constexpr uint32_t kWmUser = 0x400;

// Lowest byte first, so 0x64636261 appends "abcd".
void AppendWord(std::string& text, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        text.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

} // namespace

TPortalTestHost::TPortalTestHost()
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    mGameFd = fds[0];
    // When the channel cannot take its end, that end is closed and IsReady reports false, while
    // the game's end waits for the destructor.
    if (!mChannel.Open(fds[1]))
        close(fds[1]);
}

TPortalTestHost::~TPortalTestHost()
{
    mChannel.Close();
    if (mGameFd >= 0)
        close(mGameFd);
}

std::string TPortalTestHost::GetWindowOption() const
{
    char option[32];
    // Hexadecimal, so descriptor 10 gives "-wnd=a".
    std::snprintf(option, sizeof option, "-wnd=%x", static_cast<unsigned>(mGameFd));
    return option;
}

bool TPortalTestHost::Launch(const std::string& program, const std::vector<std::string>& arguments)
{
    // Fails without a game end (the socket pair failed, or the end was released or given to an
    // earlier child) or while a child is unreaped.
    if (mGameFd < 0 || mChild != 0)
        return false;
    std::vector<std::string> words{program, GetWindowOption()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, which must live until posix_spawn returns.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as given, and the child inherits the environment and the game's end, which
    // socketpair creates without close-on-exec.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    mChild = pid;
    // With the host's copy closed, the game's end shuts when the child exits, so the channel can
    // see the game gone.
    close(mGameFd);
    mGameFd = -1;
    return true;
}

bool TPortalTestHost::HasExited(int& status)
{
    if (mChild == 0)
        return false;
    int raw = 0;
    // WNOHANG makes waitpid return 0 while the child runs; any result other than its id counts as
    // not ended.
    if (waitpid(mChild, &raw, WNOHANG) != mChild)
        return false;
    // A child killed by a signal reports -1; clearing mChild makes later calls return false.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    mChild = 0;
    return true;
}

bool TPortalTestHost::Send(uint32_t number)
{
    return mChannel.Send({kWmUser, number, 0});
}

void TPortalTestHost::Poll()
{
    os::THostMessage record;
    while (mChannel.Receive(record)) {
        mRecords.push_back(record);
        if (record.message != kWmUser)
            continue;
        // Eight bytes of text per message; the NUL ends the command and the
        // rest of its message is padding.
        std::string bytes;
        // Eight bytes per message, wParam then lParam. A command longer than eight bytes builds up
        // in mPending over several messages until a NUL, and bytes after the NUL in that message
        // are dropped.
        AppendWord(bytes, record.wParam);
        AppendWord(bytes, static_cast<uint32_t>(record.lParam));
        for (char byte : bytes) {
            if (byte == '\0') {
                mCommands.push_back(mPending);
                mPending.clear();
                break;
            }
            mPending.push_back(byte);
        }
    }
}

std::vector<std::string> TPortalTestHost::TakeCommands()
{
    Poll();
    std::vector<std::string> taken;
    // The swap empties mCommands, so each command is returned only once.
    taken.swap(mCommands);
    return taken;
}

std::vector<os::THostMessage> TPortalTestHost::TakeRecords()
{
    Poll();
    std::vector<os::THostMessage> taken;
    taken.swap(mRecords);
    return taken;
}
