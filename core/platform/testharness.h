#pragma once
// The optional test harness: a module "qzHarness.dll" taken from the
// installation's assets folder only (never from the user's folders),
// whose "TestHook" sees the command line first and may replace it. At
// shutdown the window it named is posted the quit message. Without the
// module the program runs unchanged. The module's side: harnessapi.h.

#include <cstdint>
#include <string>

class TDisplayHandler;
namespace os {
class TMainWindow;
}
class TWindowService;

// Loads "qzHarness.dll" from `folder` (absolute, ending in '/'; by default
// the assets folder beside the executable) and calls its "TestHook" with
// `commandLine`. Silent when the module or its export is missing.
void LoadTestHarness(const char** commandLine);
void LoadTestHarness(const char** commandLine, const std::string& folder);

// Posts the quit message to the window the hook returned; nothing when it
// returned none. The module stays loaded: its thread may still be ending.
void QuitTestHarness();

// The window the hook returned; 0 without a harness.
uint32_t GetTestHarnessWindow();

// Main thread, once per idle pass of the main loop: counts the pass and
// answers a waiting harness request. Any pointer may be null.
void ServiceTestHarness(TDisplayHandler* display, TWindowService* windows, const os::TMainWindow* window);

// The main window's class name, from the executable's path: lower-cased,
// without '/' and ':', followed by "_WNDCLASS". A harness finds the
// window by it.
std::string MakeWindowClassName(const std::string& executablePath);
