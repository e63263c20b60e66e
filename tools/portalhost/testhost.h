#pragma once
// A stand-in for a game portal's host: it holds the host's end of the
// channel the game gets with "-wnd=", sends the host's numbered requests
// (WM_USER with the number as first parameter) and gathers the game's text
// commands from the 8-byte WM_USER messages they arrive in. Used by the
// portal tests (the game in the same process) and by the "portalhost"
// program (the game as a child process).

#include "core/os/host/hostchannel.h"

#include <cstdint>
#include <string>
#include <vector>

class TPortalTestHost {
public:
    // Makes the connected pair of local sockets.
    TPortalTestHost();
    // Closes the host's end (the game then sees its host gone) and the
    // game's end if nobody took it.
    ~TPortalTestHost();
    TPortalTestHost(const TPortalTestHost&) = delete;
    TPortalTestHost& operator=(const TPortalTestHost&) = delete;

    bool IsReady() const { return mChannel.IsOpen(); }
    // The game's end of the pair, and the command-line option naming it.
    int GetGameDescriptor() const { return mGameFd; }
    std::string GetWindowOption() const;
    // The game's end now belongs to someone else (a platform in this
    // process took it); the host no longer closes it.
    void ReleaseGameDescriptor() { mGameFd = -1; }

    // Starts `program` with the "-wnd=" option followed by `arguments`;
    // the child alone keeps the game's end. False when it cannot start.
    bool Launch(const std::string& program, const std::vector<std::string>& arguments);
    // The child's process id (0 before Launch); whether it has ended,
    // without waiting, and its exit status once it has.
    int GetChild() const { return mChild; }
    bool HasExited(int& status);

    // A host request: WM_USER with `number` as first parameter.
    bool Send(uint32_t number);
    // Takes every record that has arrived.
    void Poll();
    // Takes the commands completed so far, oldest first.
    std::vector<std::string> TakeCommands();
    // Every record the game sent, in order; kept until taken.
    std::vector<os::THostMessage> TakeRecords();
    // True once the game's end has closed.
    bool IsGameGone() { return mChannel.IsGone(); }
    // Host closes its end, as a host window that disappears.
    void Close() { mChannel.Close(); }

private:
    os::THostChannel mChannel;
    int mGameFd = -1;
    int mChild = 0;
    std::vector<os::THostMessage> mRecords;
    std::vector<std::string> mCommands;
    std::string mPending;
};
