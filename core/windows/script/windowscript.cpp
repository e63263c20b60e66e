#include "core/windows/script/windowscript.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/luastackguard.h"
#include "core/script/luatable.h"
#include "core/script/message.h"
#include "core/script/messageapi.h"
#include "core/script/scriptapi.h"
#include "core/windows/script/moviehost.h"
#include "core/windows/script/windowscriptapi.h"
#include "core/windows/script/windowscriptprelude.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/widgets/text.h"
#include "core/windows/widgets/textedit.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowstyle.h"

#include "auxlib.h"
#include "lua.h"

#include <algorithm>
#include <cstring>

namespace {

struct TEngineWindowType {
    const char* name;
    WindowFactory factory;
};

// The engine's own types, registered at construction.
const TEngineWindowType kEngineWindowTypes[] = {
    {"Slider", TSlider::GetFactory()},   {"Bitmap", TImage::GetFactory()},
    {"Button", TButton::GetFactory()},   {"Text", TText::GetFactory()},
    {"TextEdit", TTextEdit::GetFactory()}, {"Window", &TWindow::Create},
};

// A type's constructor: called with a description, it lets the prelude's
// "Creating" hook see it, stamps the type into it and answers the builder
// that makes the window when its parent's description is processed. The
// name reaches it as a value, never as script text.
constexpr char kConstructorMakerText[] = R"(
return function(name)
  return function(t)
    Creating(name, t)
    t.typename = name
    return function() DoWindow(t) end
  end
end
)";

void SetGlobalNumber(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    SetLuaGlobal(L, name);
}

} // namespace

TWindowScript::TWindowScript()
{
    lua_State* L = GetState();
    mApi = std::make_unique<TWindowScriptApi>(*this);
    mApi->Bind(L);

    if (luaL_loadbuffer(L, kConstructorMakerText, sizeof kConstructorMakerText - 1, "WindowTypes") == 0 &&
        CallWithAlert(L, "TWindowScript", 0, 1) == 0)
        mConstructorMaker = std::make_unique<TLuaFunction>(L);
    else
        LogMessage("ERROR: TWindowScript: the window type constructors did not load");
    for (const TEngineWindowType& type : kEngineWindowTypes)
        AddWindowType(type.name, type.factory);

    InstallMessageMetatable(L);
    mQueue = RunWindowScriptPrelude(L, *mApi);
    // The prelude names a search path of its own; the engine's holds.
    ApplySearchPath();
}

TWindowScript::~TWindowScript()
{
    // Finalizers run by the collection below and by the state's closing
    // would otherwise reach the API as it goes.
    RevokeLuaMembers(mApi.get());
    StopMovie();
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetScript() == this)
        manager->BindScript(nullptr);
    lua_setgcthreshold(GetState(), 0);
    mWindowTypes.clear();
    mCurrentWindows.clear();
}

void TWindowScript::PushCurrentWindow(TWindow* window)
{
    mCurrentWindows.push_back(window);
}

void TWindowScript::PopCurrentWindow()
{
    if (mCurrentWindows.size() > 1)
        mCurrentWindows.pop_back();
}

void TWindowScript::ResetCurrentWindow(TWindow* window)
{
    mCurrentWindows.assign(1, window);
}

void TWindowScript::ForgetWindow(TWindow* window)
{
    std::erase(mCurrentWindows, window);
    if (mCurrentWindows.empty())
        mCurrentWindows.push_back(nullptr);
}

void TWindowScript::AddWindowType(const TString& name, WindowFactory factory)
{
    mWindowTypes[name] = factory;
    if (!mConstructorMaker)
        return;
    lua_State* L = GetState();
    TLuaStackGuard guard(L);
    mConstructorMaker->Push();
    PushLuaString(L, name);
    if (CallWithAlert(L, "TWindowScript::AddWindowType", 1, 1) != 0)
        return;
    lua_pushstring(L, name.CStr());
    lua_insert(L, -2);
    // A protected store: the globals table may carry a metatable.
    lua_pushcfunction(L, [](lua_State* S) {
        lua_settable(S, LUA_GLOBALSINDEX);
        return 0;
    });
    lua_insert(L, -3);
    CallWithAlert(L, "TWindowScript::AddWindowType", 2, 0);
}

bool TWindowScript::GenericCreate(TLuaTable* description)
{
    TWindowStyle style(description);
    const TString type = style.GetString("typename", "");
    auto it = mWindowTypes.find(type);
    if (it == mWindowTypes.end()) {
        LogMessage("ERROR: GenericCreate: no window type '%s'", LoggedText(type).CStr());
        return false;
    }
    TWindow* window = CreateWindowFromFactory(it->second);
    if (!window)
        return false;
    return AttachNewWindow(window, description);
}

bool TWindowScript::AttachNewWindow(TWindow* window, TLuaTable* description)
{
    TWindow* parent = GetCurrentWindow();
    if (parent && !parent->HasRoomForChild()) {
        LogMessage("ERROR: GenericCreate: windows nest no deeper than %d levels; the window is not made",
                   kMaxWindowDepth);
        parent = nullptr;
    }
    if (!parent || !parent->AddChild(window, true)) {
        // Nobody holds a refused window.
        delete window;
        return false;
    }
    TWindowStyle style(description);
    window->Init(style);
    PushCurrentWindow(window);
    lua_State* L = GetState();
    SetGlobalNumber(L, "gDialogWidth", window->GetWidth());
    SetGlobalNumber(L, "gDialogHeight", window->GetHeight());
    if (mCreationListener)
        mCreationListener->OnWindowCreated(window, description);
    return true;
}

void TWindowScript::PushMessage(TMessage* message)
{
    lua_State* L = GetState();
    if (message->IsKindOf(TLuaMessageWrapper::GetClassId())) {
        auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
        wrapper->PushScriptMessage();
        delete wrapper;
        return;
    }
    PushLuaMessage(L, message);
}

bool TWindowScript::IsOwnThread(lua_State* L) const
{
    if (L == GetState())
        return true;
    return !mCommandThreads.empty() && mCommandThreads.back().thread == L && mCommandThreads.back().ours;
}

bool TWindowScript::IsWaitMarked() const
{
    return mWaitState == kStateWaiting && mWaitMark == GetResumeCount();
}

int TWindowScript::GetWaitState() const
{
    return mWaitState == kStateWaiting && !IsWaitMarked() ? kStateReady : mWaitState;
}

bool TWindowScript::DeliverToScript(TMessage* message, TLuaFunction* command)
{
    std::unique_ptr<TMessage> owned(message);
    std::unique_ptr<TLuaFunction> action(command);
    lua_State* L = GetState();

    // Code running on top of the wait (a finalizer falling due here, say)
    // has the thread: what it delivers is queued for the wait, as while the
    // script runs.
    if (IsResumable() && IsWaitMarked()) {
        PushMessage(owned ? owned.release() : new TMessage(kCommandOnly, TString(), nullptr));
        int count = 1;
        if (action) {
            action->Push();
            ++count;
        }
        mWaitState = kStateReady;
        if (Resume(count) != 0)
            mWaitState = kStateFailed;
        return true;
    }
    if (IsSuspended() && !IsWaitMarked()) {
        if (action) {
            TLuaStackGuard guard(L);
            action->Call();
        }
        return false;
    }
    if (HasFailed()) {
        if (!mFailureReported)
            LogMessage("ERROR: the window script has failed; its messages are dropped from now on");
        mFailureReported = true;
        return false;
    }
    mFailureReported = false;
    if (!mQueue || !mQueue->GetState()) {
        LogMessage("ERROR: the window script has no queues: a message is dropped");
        return false;
    }
    TLuaStackGuard guard(L);
    mQueue->Push();
    if (owned)
        PushMessage(owned.release());
    else
        lua_pushnil(L);
    if (action)
        action->Push();
    else
        lua_pushnil(L);
    CallWithAlert(L, "TWindowScript::DeliverToScript", 2, 0);
    return true;
}

bool TWindowScript::DeliverClosure()
{
    lua_State* L = GetState();
    // Only the prelude's own wait runs what it is handed. Resumed now, a
    // coroutine with code running on top of its yield would fail, and with
    // it the script; any other yield (a plain one, a wait of the script's
    // own making) would answer the closure to its caller, which would not
    // call it. Refused, the closure runs at once.
    if (!(IsResumable() && IsWaitMarked() && mWaitTakesCalls)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    mWaitState = kStateReady;
    // Taken either way: a coroutine that failed while running the closure
    // has run it, and running it again directly would run it twice.
    if (Resume(2) != 0)
        mWaitState = kStateFailed;
    return true;
}

bool TWindowScript::Animate()
{
    if (IsSuspended())
        mWaitState = kStateReady;
    const bool keep = TScript::Animate();
    if (HasFailed())
        mWaitState = kStateFailed;
    return keep;
}

int TWindowScript::Wait(lua_State* L, bool takesCalls)
{
    const bool timed = lua_type(L, 1) == LUA_TNUMBER;
    const int timeout = timed ? luaL_numbertoint(lua_tonumber(L, 1)) : 0;
    lua_settop(L, 0);
    lua_pushstring(L, "gYieldResult");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // A coroutine a script made itself waits for whoever resumes it: neither
    // the engine nor its messages reach it.
    if (!IsOwnThread(L))
        return lua_yield(L, 1);
    // A yield that is refused (a call of the engine's or a protected call
    // under it) raises, past this frame: nothing is marked before it.
    const int answer = lua_yield(L, 1);
    mWaitState = kStateWaiting;
    mWaitTakesCalls = takesCalls;
    mWaitMark = GetResumeCount();
    if (timed)
        Schedule(timeout, true, true, false);
    else
        Stop();
    return answer;
}

int TWindowScript::ResumeCommand(lua_State* L)
{
    lua_State* command = lua_tothread(L, 1);
    const int nargs = lua_gettop(L) - 1;
    if (!command || command == L || !lua_checkstack(command, nargs)) {
        lua_settop(L, 0);
        lua_pushstring(L, "failed");
        lua_pushstring(L, command ? "the command cannot take so many values" : "no command");
        return 2;
    }
    lua_xmove(L, command, nargs);
    mCommandThreads.push_back({command, IsOwnThread(L)});
    struct TLeave {
        std::vector<TCommandThread>& threads;
        ~TLeave() { threads.pop_back(); }
    } leave{mCommandThreads};
    const int status = lua_resume(command, nargs);
    lua_settop(L, 0);
    if (status != 0) {
        // The message alone stands on the dead coroutine.
        lua_pushstring(L, "failed");
        lua_xmove(command, L, 1);
        return 2;
    }
    lua_pushstring(L, lua_isyielded(command) ? "yielded" : "done");
    if (lua_gettop(command) > 0)
        lua_pushvalue(command, 1);
    else
        lua_pushnil(command);
    lua_xmove(command, L, 1);
    lua_settop(command, 0);
    return 2;
}

bool TWindowScript::StartMovie(const TString& file, bool translate, bool allowInput)
{
    if (file.Length() == 0)
        return false;
    TMovieHostMaker maker = GetMovieHostMaker();
    if (!maker) {
        LogMessage("StartMovie: no movie player; '%s' is not played", LoggedText(file).CStr());
        return false;
    }
    mMovie = maker(file);
    if (mMovie && mMovie->Start(translate, allowInput))
        return true;
    mMovie.reset();
    return false;
}

bool TWindowScript::IsMoviePlaying() const
{
    return mMovie && mMovie->IsPlaying();
}

void TWindowScript::StopMovie()
{
    mMovie.reset();
}

void TWindowScript::CancelMovie()
{
    TLuaStackGuard guard(GetState());
    StopMovie();
}

void CreateWindowScript()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    manager->BindScript(new TWindowScript());
}
