#pragma once
// The main loop sleeps until its next piece of work is due. Threads that
// leave work for it outside its message queue (a picture to show, a
// request from a second copy of the program) call WakeMainLoop so that the
// sleep ends now rather than at its time limit.

#include <functional>

namespace os {

// Main thread: what WakeMainLoop does from now on (empty: nothing). The
// owner clears it before whatever it reaches goes away.
void SetMainLoopWake(std::function<void()> wake);
// Any thread.
void WakeMainLoop();

} // namespace os
