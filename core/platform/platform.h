#pragma once
// The facade through which every subsystem reaches the operating system and
// the platform's services: time, quitting, events, the main window,
// clipboard, web pages and the managers the platform owns. A thin layer
// over TPlatformImpl; made by RunEngine and reached through GetInstance.
//
// The constructor is the platform's start-up (settings, file system,
// string tables, game state), the destructor its shutdown, each in a fixed
// order. Main thread only.

#include "core/platform/event.h"
#include "core/platform/guid.h"
#include "core/platform/tasklist.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>

class TAssetManager;
class TPlatformImpl;
class TSoundService;
class TStringTable;
class TTask;
class TTexture;
class TWindowService;

class TPlatform {
public:
    // Takes the implementation and runs the start-up.
    explicit TPlatform(std::unique_ptr<TPlatformImpl> impl);
    // Shutdown: window manager, frame tasks, sound, game state, string
    // tables, assets, implementation, settings, file map, in that order.
    ~TPlatform();
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // Null before the start-up stored the facade and after shutdown
    // cleared it.
    static TPlatform* GetInstance();

    TPlatformImpl* GetImpl() const { return mImpl.get(); }
    // The window manager and the sound manager as the platform sees them;
    // their own libraries reach the full classes (GetWindowManager,
    // GetSoundManager).
    TWindowService* GetWindowService() const;
    TAssetManager* GetAssetManager() const;
    // Null before InitSound.
    TSoundService* GetSoundService() const;
    TStringTable* GetStringTable() const;
    TTaskList* GetFrameTaskList() const;
    void AddFrameTask(TTask* task);
    void RemoveFrameTask(TTask* task);
    void AddTextureListener(TTask* task);
    void RemoveTextureListener(TTask* task);
    TTaskList* GetTextureListeners() { return &mTextureListeners; }

    void Sleep(uint32_t ms);
    // Posts the quit message; the pump reports kEventQuit once the queue
    // before it has been read.
    void Quit(int exitCode);
    void GetEvent(TEvent& event);
    bool CreateMainWindow();
    bool InitSound();
    void SetWindowTitle(const TString& title);
    // Whether the main window has the input focus.
    bool IsForeground() const;
    // Hosted with "-pq=" the host is asked and the display stays windowed.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    // Sets the display mode: the window manager's screen root is made (on
    // the first call) and sized, the platform side of the switch runs, then
    // the draw state's clip rectangle becomes the whole display.
    void SetDisplay(int width, int height, bool fullScreen);
    // The display's size and full-screen state (under "-pq=" the state
    // asked of the host); 0 x 0 before a display exists.
    void GetDisplayMode(int& width, int& height, bool& fullScreen) const;
    // Ends the frame and, with `present`, shows it; false when the frame
    // failed or there is no display.
    bool EndDraw(bool present);
    // Whether the last presented frame has been shown (true without a
    // display).
    bool IsPresentDone() const;
    // Video memory ran out: the display handler takes its low-memory mode.
    void OnOutOfVideoMemory();
    // Shows or hides the pointer; the display handler hears of changes only.
    void ShowSystemCursor(bool shown);
    // The normal (or busy) pointer image with its hot spot.
    void SetCursor(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy);
    bool OpenUrl(const TString& url);
    TString GetClipboardText() const;
    int GetMouseMode() const { return 0; }
    // Next output of the platform's random generator.
    uint32_t Rand();
    void CreateGuid(TGuid& guid);

private:
    void Startup();

    std::unique_ptr<TPlatformImpl> mImpl;
    TTaskList mTextureListeners;
};

// Platform time: milliseconds since start-up minus what the portal host
// held the game; 0 without a platform. Script-visible as "GetTimer".
uint32_t GetTimer();
// Copies the text's bytes to the clipboard; false when it refuses.
bool StringToClipboard(const TString& text);
// The platform's window manager; null before start-up and after shutdown.
TWindowService* GetWindowService();

// The process-wide command line (empty before RunEngine stores it).
const char* GetCommandLineText();
void SetCommandLineText(const char* commandLine);
// Whether the command line holds "-pq=" (presence only).
bool HasPqOption();

// Start-up and shutdown report each step here while a journal is installed
// (tests); null removes it.
using TEngineJournal = void (*)(const char* step);
void SetEngineJournal(TEngineJournal journal);
void NoteEngineStep(const char* step);

// Registers the built-in pointer image as the memory file
// "__systemcursor__.png" unless a file of that name resolves already.
void RegisterSystemCursorImage();
