#include "core/script/script.h"

#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/script/enginescriptfile.h"
#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/luastackguard.h"
#include "core/script/luathread.h"
#include "core/script/protectedcall.h"
#include "core/script/scriptapi.h"
#include "core/script/scriptcode.h"

#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

TString& SearchPath()
{
    static TString path("assets/?;?;../?;../../?");
    return path;
}

constexpr const char* kGetClosureText = "function GetClosure( f, ... ) return function() return f( arg[1], "
                                        "arg[2], arg[3], arg[4], arg[5], arg[6] ); "
                                        "end; end";

// The error on the top of the stack, fit for the log (its start alone,
// unless `kept` asks for more).
TString MessageOf(lua_State* L, size_t kept = kLoggedScriptErrorBytes)
{
    const char* message = lua_tostring(L, -1);
    return message ? ScriptErrorText(message, lua_strlen(L, -1), kept) : ScriptErrorText(nullptr);
}

void PushGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

bool HasFrame(lua_State* L)
{
    lua_Debug ar;
    return lua_getstack(L, 0, &ar) != 0;
}

} // namespace

TString GetScriptSearchPath()
{
    return SearchPath();
}

void SetScriptSearchPath(TString path)
{
    SearchPath() = path;
}

TScript::TScript(lua_State* state) : mState(state)
{
    UseEngineFilesForScripts();
    if (!mState) {
        mState = OpenScriptState();
        mOwnsState = true;
        SetLuaStateOwner(mState, this);
        lua_pushstring(mState, "_SCRIPT");
        lua_pushlightuserdata(mState, this);
        lua_settable(mState, LUA_GLOBALSINDEX);
    }
    Stop();
    OpenLibraries();
}

TScript::~TScript()
{
    DeletePending();
    mThread.reset();
    // A state handed in by the caller stays the caller's to close. Its
    // finalizers run while whoever bound functions into it is going.
    if (mOwnsState) {
        RevokeAllLuaMembers(mState);
        lua_close(mState);
    }
}

TScript* TScript::NewThread()
{
    auto thread = std::make_unique<TLuaThread>(mState);
    auto* script = new TScript(thread->GetThread());
    script->mThread = std::move(thread);
    script->mSearchPath = mSearchPath;
    return script;
}

void TScript::OpenLibraries()
{
    // A thread script opens them again in the globals it shares, which the
    // scripts run so far may have turned against new entries.
    RunProtected(mState, "TScript::OpenLibraries", 0, 0, [](lua_State* L) {
        luaopen_base(L);
        luaopen_string(L);
        luaopen_table(L);
        OpenScriptApi(L);
    });
}

void TScript::DeletePending()
{
    mPendingDeletes.clear();
}

void TScript::DeferDelete(TLuaObjectWrapper* wrapper)
{
    if (wrapper)
        mPendingDeletes.emplace_back(wrapper);
}

int TScript::OfferClosure(int nargs, bool* taken)
{
    *taken = false;
    const int function = lua_gettop(mState) - nargs;
    PushGlobal(mState, "GetClosure");
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        RunScriptText(mState, kGetClosureText, std::strlen(kGetClosureText), kGetClosureText);
        PushGlobal(mState, "GetClosure");
    }
    lua_insert(mState, function);
    const int status = CallWithAlert(mState, "TScript::RunFunction", nargs + 1, 1);
    if (status != 0)
        return status;

    TLuaFunction closure(mState);
    closure.Push(mState);
    if (DeliverClosure()) {
        *taken = true;
        return 0;
    }
    closure.Push(mState);
    return 0;
}

int TScript::RunFunction(int nargs, int nresults)
{
    DeletePending();
    if (mSuspended && nresults <= 1) {
        bool taken = false;
        int status = OfferClosure(nargs, &taken);
        if (status != 0)
            return status;
        if (taken) {
            // The caller still expects its result slots.
            for (int i = 0; i < nresults; ++i)
                lua_pushnil(mState);
            return 0;
        }
        nargs = 0;
    }

    int status = CallWithAlert(mState, "TScript::RunFunction", nargs, nresults);
    if (status != 0) {
        if (nresults > 1)
            LogMessage("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                       nresults, status);
        return status;
    }
    if (!mSuspended && nresults == 1 && lua_isfunction(mState, -1))
        return StartCoroutine();
    return 0;
}

int TScript::ResumeFromBase(int function)
{
    ++mResumes;
    mSuspended = false;
    int status = lua_resume(mState, 0);
    mFailed = status != 0;
    if (status != 0) {
        // The coroutine is dead, and lua_resume has dropped its whole stack,
        // whatever lay below the function included: the message alone stays,
        // at index 1.
        Stop();
        return status;
    }
    mSuspended = HasFrame(mState);
    mCoroutineBase = function - 1;
    if (!mSuspended)
        Stop();
    return 0;
}

int TScript::StartCoroutine()
{
    int function = lua_gettop(mState);
    if (GetLateness() == -1)
        Schedule(0, true, true, false);
    if (ResumeFromBase(function) != 0) {
        // The message is left for the caller to pop as its one result; the
        // call itself succeeded.
        LogMessage("lua_resume error: %s", MessageOf(mState).CStr());
        return 0;
    }
    if (mSuspended) {
        // The stack is now the yielding call's frame, holding what was
        // yielded; the caller pops the one result it asked for, and the next
        // resume discards the frame.
        lua_settop(mState, 1);
    } else {
        // Finished at once: one result stands where the function was.
        lua_settop(mState, function);
    }
    return 0;
}

int TScript::StartThread(TString* error)
{
    int function = lua_gettop(mState);
    int status = ResumeFromBase(function);
    if (status != 0) {
        if (error)
            *error = MessageOf(mState);
        lua_settop(mState, 0);
        return status;
    }
    // Suspended, the stack is the yielding call's frame, whose values the
    // next resume would drop anyway; finished, the results stand on the base.
    lua_settop(mState, mSuspended ? 0 : function - 1);
    return 0;
}

bool TScript::IsResumable() const
{
    return mSuspended && lua_isyielded(mState);
}

int TScript::Resume(int nargs)
{
    DeletePending();
    if (!mSuspended) {
        lua_pop(mState, nargs);
        LogMessage("lua_resume ERROR: %s", "the script is not suspended");
        return LUA_ERRRUN;
    }
    ++mResumes;
    mSuspended = false;
    int status = lua_resume(mState, nargs);
    if (status != 0) {
        // lua_resume has left the message alone on the stack (whatever lay
        // below the coroutine's function is gone with it): pop it.
        mFailed = true;
        LogMessage("lua_resume ERROR: %s", MessageOf(mState).CStr());
        lua_pop(mState, 1);
        return status;
    }
    mSuspended = HasFrame(mState);
    // A finished coroutine leaves its results on the base frame, where
    // nothing reads them.
    if (!mSuspended)
        lua_settop(mState, std::min(mCoroutineBase, lua_gettop(mState)));
    return status;
}

bool TScript::Animate()
{
    if (mSuspended && Resume(0) != 0)
        Stop();
    if (!mSuspended)
        Stop();
    return true;
}

bool TScript::DeliverClosure()
{
    lua_pop(mState, 1);
    return false;
}

void TScript::ApplySearchPath()
{
    lua_pushstring(mState, "LUA_PATH");
    PushLuaString(mState, mSearchPath.Length() > 0 ? mSearchPath : SearchPath());
    lua_rawset(mState, LUA_GLOBALSINDEX);
}

void TScript::DoLuaString(TString text, int length, int nresults)
{
    ApplySearchPath();

    // Within its buffer the text may hold zeros (a precompiled chunk); a
    // length past the buffer would read beyond it.
    const int available = text.Capacity() > 0 ? text.Capacity() - 1 : 0;
    const int size = length < 0 ? text.Length() : std::min(length, available);
    const char* phase = nullptr;
    if (luaL_loadbuffer(mState, text.CStr(), size_t(size), text.CStr()) != 0) {
        phase = "parsing";
    } else if (RunFunction(0, nresults == 0 ? 1 : nresults) != 0) {
        phase = "running";
    } else {
        if (nresults == 0)
            lua_pop(mState, 1);
        return;
    }

    int top = lua_gettop(mState);
    int type = lua_type(mState, -1);
    if (type == LUA_TSTRING || type == LUA_TWSTRING || type == LUA_TNUMBER) {
        LogMessage("DoLuaString Lua Error: %s\n\twhen %s %s", MessageOf(mState).CStr(), phase,
                   ScriptErrorText(text.CStr(), size_t(size)).CStr());
        PushGlobal(mState, "LuaErrorMessage");
        bool hasHandler = !lua_isnil(mState, -1);
        lua_pop(mState, 1);
        // The script's own handler is no log: it gets the whole text, up to
        // the longest LoggedText answers.
        if (hasHandler) {
            const TString formed =
                TString::Format("Lua Error: %s\n\twhen %s", MessageOf(mState, SIZE_MAX).CStr(), phase);
            CallReporter(mState, "LuaErrorMessage", formed.CStr());
        }
    }
    lua_settop(mState, top);
}

bool TScript::RunScript(TString fileName)
{
    TLuaStackGuard guard(mState);
    if (fileName.Length() == 0 || !FileExists(fileName))
        return false;
    ApplySearchPath();

    TString error;
    std::shared_ptr<TScriptCode> code = LoadScriptCode(fileName, &error);
    int status = -1;
    if (code) {
        TString chunk = code->GetCode();
        status = luaL_loadbuffer(mState, chunk.CStr(), size_t(code->GetSize()), fileName.CStr());
    }
    if (status != 0) {
        TString message = error.Length() > 0 ? error : (code ? LuaToString(mState, -1) : TString(""));
        CallReporter(mState, "_ALERT", message.CStr());
        return false;
    }
    status = RunFunction(0, 1);
    if (status != 0) {
        LogMessage("Failed to run script %s: %d", fileName.CStr(), status);
        return false;
    }
    return true;
}

double TScript::PopNumber()
{
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TString TScript::PopString()
{
    TString value = LuaToString(mState, -1);
    lua_pop(mState, 1);
    return value;
}

void TScript::PopFloat4(float values[4])
{
    bool isTable = lua_istable(mState, -1);
    for (int i = 0; i < 4; ++i) {
        values[i] = 0;
        if (isTable) {
            lua_rawgeti(mState, -1, i + 1);
            values[i] = static_cast<float>(lua_tonumber(mState, -1));
            lua_pop(mState, 1);
        }
    }
    lua_pop(mState, 1);
}

void TScript::SetGlobalString(TString name, TString value)
{
    lua_pushstring(mState, name.CStr());
    PushLuaString(mState, value);
    lua_rawset(mState, LUA_GLOBALSINDEX);
}
