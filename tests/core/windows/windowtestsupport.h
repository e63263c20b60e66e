#pragma once
// Shared pieces of the window tests: a headless platform on a fake clock
// whose window manager has its screen root (800 x 600, without a display
// device unless the fixture asks for one), a log in a scratch folder, windows that record
// what reaches them, a button for Enter, Escape and hot keys, a stand-in for
// the window script, descriptions made from script text and a counter of
// frame passes.

#include "core/graphics/display/drawstate.h"
#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/platform/task.h"
#include "core/script/luafunction.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/luatable.h"
#include "core/script/message.h"
#include "core/script/script.h"
#include "core/windows/dialogbutton.h"
#include "core/windows/modalwindow.h"
#include "core/windows/screen.h"
#include "core/windows/window.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"

#include "lua.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hmtest {

using TLines = std::vector<std::string>;

// Records every handler call as "name: what"; answers true for the event
// types in `handles` and consumes the message types in `consumes`.
class TProbe : public TWindow {
public:
    TProbe(const char* name, TRect rect, TLines* log) : mLog(log)
    {
        SetName(name);
        MoveTo(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }

    std::set<int> handles;
    std::set<int> consumes;
    bool refuseAttach = false;

    bool OnAttached() override
    {
        Note("attached");
        return !refuseAttach;
    }
    bool OnMouseDown(const TPoint& p) override { return Point(kEventMouseDown, "down", p); }
    bool OnMouseButton(const TPoint& p, int code) override
    {
        return Point(kEventMouseButton, ("button" + std::to_string(code)).c_str(), p);
    }
    bool OnMouseUp(const TPoint& p) override { return Point(kEventMouseUp, "up", p); }
    bool OnMouseMove(const TPoint& p) override { return Point(kEventMouseMove, "move", p); }
    bool OnMouseLeave() override
    {
        Note("leave");
        if (TWindowManager* manager = GetWindowManager())
            manager->RemoveHover(this);
        return true;
    }
    bool OnChar(unsigned char c) override { return Key(kEventChar, "char", c); }
    bool OnText(const TString& text) override
    {
        Note(std::string("text ") + text.CStr());
        return handles.count(kEventUnicodeChar) > 0;
    }
    bool OnKeyDown(unsigned char key, int modifiers) override
    {
        Note("keydown " + std::to_string(key) + " " + std::to_string(modifiers));
        return handles.count(kEventKeyDown) > 0;
    }
    bool OnKeyUp(unsigned char key) override { return Key(kEventKeyUp, "keyup", key); }
    void OnFocus(TWindow* previous) override { Note(std::string("focus from ") + NameOf(previous)); }
    bool OnMessage(TMessage* message) override
    {
        const bool wrapped = message->IsKindOf(TLuaMessageWrapper::GetClassId());
        Note("message " + std::to_string(message->GetType()) + " " + message->GetText().CStr() +
             (wrapped ? " (wrapped)" : ""));
        return consumes.count(message->GetType()) > 0;
    }
    void OnModalPopped() override { Note("popped"); }
    bool OnAnimate() override
    {
        Note("animate");
        return true;
    }

    static std::string NameOf(const TWindow* window) { return window ? window->GetName().CStr() : "none"; }

private:
    void Note(const std::string& what)
    {
        if (mLog)
            mLog->push_back(std::string(GetName().CStr()) + ": " + what);
    }
    bool Point(int type, const char* what, const TPoint& p)
    {
        Note(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        return handles.count(type) > 0;
    }
    bool Key(int type, const char* what, unsigned char c)
    {
        Note(std::string(what) + " " + std::to_string(c));
        return handles.count(type) > 0;
    }

    TLines* mLog;
};

// A button as modal windows see it.
class TFakeButton : public TWindow, public TDialogButton {
public:
    TFakeButton(const char* name, TLines* log, bool isDefault, bool isCancel)
        : mLog(log), mDefault(isDefault), mCancel(isCancel)
    {
        SetName(name);
        SetSize(10, 10);
    }
    bool IsDefaultButton() const override { return mDefault; }
    bool IsCancelButton() const override { return mCancel; }
    bool Click() override
    {
        mLog->push_back(std::string(GetName().CStr()) + ": click");
        return detachOnClick;
    }
    bool Activate() override
    {
        mLog->push_back(std::string(GetName().CStr()) + ": activate");
        return true;
    }
    bool detachOnClick = false;

private:
    TLines* mLog;
    bool mDefault;
    bool mCancel;
};

// Stands in for the window script: records the current window, the
// messages handed over and the window types.
class TFakeWindowScript : public TScript, public TWindowScriptLink {
public:
    explicit TFakeWindowScript(TLines* log) : mLog(log) { OpenLibraries(); }
    TScript& GetScript() override { return *this; }
    void PushCurrentWindow(TWindow* window) override { mCurrent.push_back(window); }
    void PopCurrentWindow() override
    {
        if (mCurrent.size() > 1)
            mCurrent.pop_back();
    }
    void ResetCurrentWindow(TWindow* window) override
    {
        mCurrent.clear();
        mCurrent.push_back(window);
    }
    bool DeliverToScript(TMessage* message, TLuaFunction* command) override
    {
        mLog->push_back("script: message " + std::to_string(message ? message->GetType() : -1) + " " +
                        (message ? message->GetText().CStr() : ""));
        delete message;
        delete command;
        return true;
    }
    void AddWindowType(const TString& name, WindowFactory) override
    {
        mLog->push_back(std::string("script: type ") + name.CStr());
    }
    TWindow* Current() const { return mCurrent.empty() ? nullptr : mCurrent.back(); }

private:
    TLines* mLog;
    std::vector<TWindow*> mCurrent;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_windows_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        ::setenv("XDG_DATA_HOME", mFolder.string().c_str(), 1);
        SettingsMap().clear();
        // The platform seeds its generator from the C library's: each test
        // starts from the state of a fresh program (seed 1), whatever ran
        // before it in the same process.
        std::srand(1);
        TPlatformServices services;
        services.makeWindowManager = &MakeWindowManager;
        AdjustServices(services);
        SetPlatformServices(services);
        TPlatformImpl::TOptions options;
        options.allowMultiple = true;
        options.eventSource = &mSource;
        mPlatform = std::make_unique<TPlatform>(std::make_unique<TPlatformImpl>(options));
        OpenLog(mFolder.string().c_str());
        mManager = GetWindowManager();
        ASSERT_NE(mManager, nullptr);
        if (WithDisplay()) {
            // The renderer, as the game's start-up makes it, on the main
            // window.
            TDrawState::Get();
            ASSERT_TRUE(mPlatform->CreateMainWindow());
        }
        mPlatform->SetDisplay(800, 600, false);
        mRoot = WindowCast<TScreen>(mManager->GetRoot());
        ASSERT_NE(mRoot, nullptr);
    }
    void TearDown() override
    {
        TDrawState::Destroy();
        mPlatform.reset();
        OpenLog(nullptr);
        SetPlatformServices(TPlatformServices());
        SettingsMap().clear();
        std::filesystem::remove_all(mFolder);
    }

    // Whether the platform gets a renderer and a main window.
    virtual bool WithDisplay() const { return false; }
    // More services for the platform the fixture starts.
    virtual void AdjustServices(TPlatformServices& services) {}

    // A probe added to `parent` (topmost among its siblings).
    TProbe* Add(TWindow* parent, const char* name, TRect rect)
    {
        auto* probe = new TProbe(name, rect, &log);
        parent->AddChild(probe, false);
        return probe;
    }
    // A modal window of that name pushed on the stack.
    TModalWindow* Push(const char* name)
    {
        auto* modal = new TModalWindow();
        modal->SetName(name);
        mManager->PushModal(modal);
        return modal;
    }
    void Send(int type, int x = 0, int y = 0, int key = 0, int flags = 0)
    {
        TEvent event;
        MakeEvent(event, type, x, y, key, flags);
        mManager->HandleEvent(event);
    }
    // Takes what was logged so far.
    TLines Take()
    {
        TLines taken;
        taken.swap(log);
        return taken;
    }
    std::string LogText() const
    {
        std::ifstream in(mFolder / "logfile.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TLines log;
    os::TFakeClock mClock{5000};
    os::TScopedClock mScopedClock{mClock};
    os::TFakeEventSource mSource;
    std::unique_ptr<TPlatform> mPlatform;
    TWindowManager* mManager = nullptr;
    TScreen* mRoot = nullptr;
    std::filesystem::path mFolder;
};

// A window description: runs `text` (which sets the global "d") in the
// script and anchors d.
inline std::unique_ptr<TLuaTable> Describe(TScript& script, const std::string& text)
{
    script.DoLuaString(text.c_str());
    lua_pushstring(script.GetState(), "d");
    lua_gettable(script.GetState(), LUA_GLOBALSINDEX);
    return std::make_unique<TLuaTable>(script.GetState());
}

// Counts the per-frame passes it is run in.
class TFrameCounter : public TTask {
public:
    explicit TFrameCounter(int& runs) : mRuns(runs) {}
    bool IsReady(int pass) override { return pass == kTaskPassFrame; }
    bool DoTask() override
    {
        ++mRuns;
        return true;
    }

private:
    int& mRuns;
};

} // namespace hmtest
