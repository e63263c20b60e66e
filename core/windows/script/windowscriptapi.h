#pragma once
// The engine functions of window scripts: with the prelude and the window
// types' constructors they are the whole interface of a window script. Most
// act on a window named inside the top modal window (found at any depth) or
// on the script's current window, and do nothing (or answer false) when
// that window is missing or of another class. "SetTopModalOnly" is the
// window manager's own, bound when it binds the script.

#include "core/platform/tstring.h"

#include <memory>

struct lua_State;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TWindow;
class TWindowScript;

class TWindowScriptApi {
public:
    // `script` owns this object.
    explicit TWindowScriptApi(TWindowScript& script) : mScript(script) {}

    // Sets every function as a global of `L` (the script's state).
    void Bind(lua_State* L);
    // Pushes the engine's half of the prelude's waits, which are no globals:
    // PreludeWait, CanWait and ResumeCommand, in that order. Answers 3.
    int PushPreludeSide(lua_State* L);

    // One member per script function of the same name (leading underscore
    // dropped); see windowscriptapi.cpp.
    void PostCreate(TLuaTable* description, TString typeName);
    TString GetLabel(TString name);
    void RegisterHotkey(TString key, TString buttonName);
    void SetLabel(TString name, TString text);
    TString TagHotKey(TString key, TString label, TString unused);
    void SetBitmap(TString name, TString file, float scale);
    void SetPosition(TString name, int x, int y);
    void SetCommand(TString name, std::unique_ptr<TLuaFunction> command);
    int StripKeyFromLabel(lua_State* L);
    void SetWindowName(TString name);
    void FillRect(TLuaTable* rect, TLuaTable* colour);
    void DoSelectLayer(int layer);
    bool EnableWindow(TString name, bool show);
    bool GetButtonToggleState(TString name);
    void SetButtonToggleState(TString name, bool on);
    void PopWindow();
    void RealSetFocus(TString name);
    void UpdateWindow();
    TString PushModal(TString name);
    void ClearModalChildren();
    int GetWindowDepth();
    void DoPopModal(TString name);
    int HandleGetMessage(lua_State* L);
    bool GenericCreate(TLuaTable* description);
    TMessage* CreateCloseMessage();
    int PostMessage(lua_State* L);
    int PostMessageToParent(lua_State* L);
    TString GetString(TString id, TString a1, TString a2, TString a3, TString a4, TString a5);
    bool StartMovie(TString file, bool translate, bool allowInput);
    bool IsMoviePlaying();
    void StopMovie();
    bool ImageLoaded(TString name);
    void DestroyWindow(TString name);
    void DoFitToChildren();
    bool IsModalOpen(TString id);

    // The prelude's own: its wait, which alone is handed the calls made into
    // the script while it waits (TWindowScript::Wait); whether a message can
    // still come (the window manager has the script bound); the step of a
    // command's coroutine (TWindowScript::ResumeCommand).
    int PreludeWait(lua_State* L);
    bool CanWait();
    int ResumeCommand(lua_State* L);

private:
    // The descendant of the top modal window of that name; null when none.
    TWindow* FindNamed(const TString& name) const;
    // Queues the message argument (argument 1) as a script message; with
    // `toParent` aimed at the top modal window's parent.
    int Post(lua_State* L, bool toParent);

    TWindowScript& mScript;
};
