#pragma once
// An HTTP server already bound to its port, served on a thread of its own.

#include <httplib.h>

#include <chrono>
#include <thread>

// Starts `server` listening on a new thread and returns once it listens: a
// stop asked for before then would be missed, and the join after it would
// wait for ever.
inline std::thread ServeOnThread(httplib::Server& server)
{
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
}
