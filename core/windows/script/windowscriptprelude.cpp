/*
 * Builds the Lua side of window scripts and runs it. The Lua side is a prelude chunk, compiled
 * from source text at start-up, that defines the constants, the dialog builders and the waits that
 * window scripts run on. As it loads, the chunk copies the engine's bound functions into locals,
 * sets its own functions as globals and answers a take-up function. RunWindowScriptPrelude calls
 * that function with TWindowScriptApi's three wait functions and keeps what it answers, through
 * which the engine appends messages and commands to the prelude's queues. WaitForMessage later
 * drains those queues and runs commands in coroutines stepped through ResumeCommand.
 */
#include "core/windows/script/windowscriptprelude.h"

#include "core/platform/log.h"
#include "core/script/luafunction.h"
#include "core/windows/script/windowscriptapi.h"

#include "auxlib.h"
#include "lua.h"

namespace {

// Kept as source and compiled at start-up. Descriptions are tables whose
// list part holds builders (functions without arguments) that MakeDialog
// calls in order; a window type's constructor answers a builder that calls
// DoWindow with its description.
constexpr char kPreludeText[] = R"(
LUA_PATH = "?;../?;../../?"

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8

kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1

kCenter = 80000
kMax = 160000
kDefault = 128

kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kUserMessageBase = 1000

kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"

gReturnValue = nil

kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

-- What the prelude relies on is taken here, as it loads, before any other
-- script runs: the libraries, the engine's functions, the message types it
-- tells apart, the tables its waits keep and its own functions (declared
-- here, defined below and set as globals at the end). Scripts keep the
-- names: a screen may read the queues or call a function by its name, and
-- replacing one changes what that script calls, never what the prelude
-- does. The engine's half of the waits comes last, when the engine takes
-- the prelude up (below).
local error, pcall, tostring, type = error, pcall, tostring, type
local dofile = dofile
local getn, tinsert, tremove, foreachi = table.getn, table.insert, table.remove, table.foreachi
local create, yield = coroutine.create, coroutine.yield
local PushModal, DoPopModal, ClearModalChildren = PushModal, DoPopModal, ClearModalChildren
local GetWindowDepth, DoFitToChildren, UpdateWindow = GetWindowDepth, DoFitToChildren, UpdateWindow
local GenericCreate, PostCreate, PopWindow, SetWindowName = GenericCreate, PostCreate, PopWindow, SetWindowName
local RealSetFocus, DoSelectLayer, ImageLoaded, Bitmap = RealSetFocus, DoSelectLayer, ImageLoaded, Bitmap
local HandleGetMessage, PostMessage, CreateCloseMessage = HandleGetMessage, PostMessage, CreateCloseMessage
local StartMovie, StopMovie, IsMoviePlaying = StartMovie, StopMovie, IsMoviePlaying
local GetTimer, _GetString, _SetBitmap, _RegisterHotkey = GetTimer, _GetString, _SetBitmap, _RegisterHotkey
local _ReportError, DebugOut = _ReportError, DebugOut
local kCloseWindow, kPressAnyKey, kModalClosed = kCloseWindow, kPressAnyKey, kModalClosed
local closedWindows, commandQueue, messageQueue = gClosedWindows, gCommandQueue, gMessageQueue

-- The engine's half: its wait (the one wait that takes a call made into
-- the script while it waits), whether a message can still come, and the
-- step of a command's coroutine.
local EngineWait, CanWait, ResumeCommand

local Color, FColor, Push, Pop, DoWindow, DoDialogCommand, MakeDialog, Creating
local SetBeginGroup, BeginGroup, GetTag, SetDefaultStyle, SetStyle, AppendStyle
local SetFocus, SetDefault, DistributeX, DistributeY, WaitForCloseMessage
local ModalRefused, DoModal, ScreenFailed, DoMainWindow, ModalReturn, DisplaySplash
local FlushMessages, RunCommand, WaitForMessage, Yield, ReadFile, CloseWindow
local CustomCreator, GetString, SetBitmap, PopModal, SwapToModal, DisplayDialog
local SelectLayer, Group, FitToChildren, Pause, SetState, RegisterHotkey

function Color(r, g, b, a)
  if a == nil then
    return { r / 255, g / 255, b / 255, 1 }
  end
  return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
  if a == nil then
    a = 1
  end
  return { r, g, b, a }
end

function Push(w)
  tinsert(gParent, 1, w)
end

function Pop()
  tremove(gParent, 1)
end

-- A description whose type is unknown makes nothing: its entries are not
-- built into the parent, and the parent stays the current window.
function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  if GenericCreate(t) then
    MakeDialog(t)
    PopWindow()
  end
end

function DoDialogCommand(i, f)
  f()
end

function MakeDialog(t)
  local style = gCurrentDefaultStyle
  if t.name and t.name ~= "" then
    SetWindowName(t.name)
  end
  foreachi(t, DoDialogCommand)
  typename = t.typename
  gCurrentDefaultStyle = style
  if typename then
    PostCreate(t, typename)
  end
end

-- Every window type's constructor calls the global one: a hook a game
-- may replace.
function Creating(typename, t)
end

function SetBeginGroup()
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

function GetTag(t, key, deeper)
  local value = t[key]
  if value ~= nil then
    return value
  end
  if deeper == nil then
    return GetTag(gCurrentDefaultStyle, key, true)
  end
  if t.parent then
    return GetTag(t.parent, key, true)
  end
  return nil
end

function SetDefaultStyle(s)
  gCurrentDefaultStyle = s
end

function SetStyle(s)
  return function() SetDefaultStyle(s) end
end

function AppendStyle(s)
  return function()
    s.parent = gCurrentDefaultStyle
    SetDefaultStyle(s)
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(x)
  return function() end
end

function DistributeX(n)
  divisor = n + 1
  d = {}
  for i = 1, n do
    d[i] = i / divisor * gDialogWidth
  end
  return d
end

function DistributeY(n)
  local t = {}
  for i = 1, n do
    t[i] = i / (n + 1) * gDialogHeight
  end
  return t
end

-- A dialog whose notice came while another was awaited is done at once:
-- its wait must not block for a message that already came.
function WaitForCloseMessage(id)
  while not closedWindows[id] do
    local m = WaitForMessage()
    if m then
      gLastMessage = m
      if m.type == kModalClosed then
        if m.name == id then
          return
        end
        closedWindows[m.name] = true
      end
    end
  end
  closedWindows[id] = nil
end

-- PushModal answers "" when windows already nest as deep as they may, and
-- nothing at all once the window script's functions are gone (as it
-- closes): the screen (`screen` names it) is reported and not shown, and
-- its caller goes on as if it had been closed. The prelude reports through
-- _ReportError, as every script error is reported, whatever the game left
-- in _ALERT.
function ModalRefused(id, screen)
  if type(id) == "string" and id ~= "" then
    return false
  end
  if id == "" then
    _ReportError(screen .. " could not be opened: windows nest too deep")
  else
    _ReportError(screen .. " could not be opened: the windows are gone")
  end
  return true
end

-- A screen whose script is missing or fails closes again at once and is
-- reported; the caller goes on as if it had been closed. Unprotected, the
-- error would end the caller's loop too, and the screen under it with it.
function DoModal(file)
  local id = PushModal(file)
  if ModalRefused(id, "the screen " .. tostring(file)) then
    return nil
  end
  local read, problem = pcall(ReadFile, file)
  if not read then
    ScreenFailed(file, problem, id)
    return nil
  end
  DoFitToChildren()
  WaitForCloseMessage(id)
  local value = gReturnValue
  gReturnValue = nil
  return value
end

-- Logs the failure and closes the screen's modal window; the game tells
-- the player through its "OnScreenFailed" (file) when it has one. A failure
-- of the screen that tells it is only logged.
local tellingScreenFailure = false
function ScreenFailed(file, problem, id)
  _ReportError("the screen " .. tostring(file) .. " could not be opened: " .. tostring(problem))
  PopModal(id)
  if OnScreenFailed and not tellingScreenFailure then
    tellingScreenFailure = true
    OnScreenFailed(file)
    tellingScreenFailure = false
  end
end

function DoMainWindow(file)
  if ModalRefused(PushModal(file), "the screen " .. tostring(file)) then
    return
  end
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  while GetWindowDepth() >= depth do
    gLastMessage = WaitForMessage()
  end
end

function ModalReturn(v)
  gReturnValue = v
end

-- A splash screen is named by its movie, else by its picture.
local function SplashScreen(movie, image)
  local name = movie
  if name == nil or name == "" then
    name = image
  end
  if name == nil or name == "" then
    return "the splash screen"
  end
  return "the splash screen " .. tostring(name)
end

function DisplaySplash(movie, image, duration)
  local id = PushModal("DisplaySplash")
  if ModalRefused(id, SplashScreen(movie, image)) then
    return
  end
  local translate = GetTag(gCurrentDefaultStyle, "translate") or false
  local allowInput = GetTag(gCurrentDefaultStyle, "allowInput") or false
  local disableAbort = GetTag(gCurrentDefaultStyle, "disableAbort") or false
  local overlay = GetTag(gCurrentDefaultStyle, "splashoverlay") or Group({})
  inMovie = StartMovie(movie, translate, allowInput)
  local finish = GetTimer() + (duration or 0)
  if not inMovie then
    if image == nil or image == "" then
      PopModal(id)
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, autoscale = true, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
  end
  if inMovie or ImageLoaded("splashimage") then
    while true do
      local m = WaitForMessage(1)
      if not inMovie and GetTimer() > finish then
        break
      end
      if m then
        if m.type == kCloseWindow then
          break
        end
        if m.type == kModalClosed then
          if m.name == id then
            break
          end
          closedWindows[m.name] = true
        end
        if m.type == kPressAnyKey and not disableAbort then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Takes whatever comes with no one to run it (HandleGetMessage is no wait
-- of the prelude's: a call made into the script meanwhile runs at once).
function FlushMessages()
  while HandleGetMessage(1) do
  end
  commandQueue, messageQueue = {}, {}
  gCommandQueue, gMessageQueue = commandQueue, messageQueue
end

-- A command (a button's, or a call the engine hands over) runs in a
-- coroutine of its own: its error ends the command alone and is reported,
-- the answer is nil, and the wait it came to goes on. A protected call
-- could not wait; this coroutine may: it is stepped by the engine, which
-- knows it as the command that runs, what it yields is yielded on to the
-- engine, and what the engine resumes with is handed back to it. Its
-- answer is its first result; so is what it yields: however many values it
-- gives, no more stand on the caller's stack.
function RunCommand(f)
  local co = create(function() return (f()) end)
  local state, value = ResumeCommand(co)
  while state == "yielded" do
    state, value = ResumeCommand(co, yield(value))
  end
  if state == "done" then
    return value
  end
  if state == nil then
    value = "the command could not go on: the window script's functions are gone"
  end
  _ReportError(value)
  return nil
end

-- Queued messages come back newest first; a command that came with the
-- wait (or the newest queued one) runs here, and its result goes back to
-- the engine with the next wait. Once no message can come any more (the
-- window script's functions are gone as it closes), waiting is an error:
-- no loop waits for ever for nothing.
function WaitForMessage(timeout, skipQueue)
  if not skipQueue then
    local n = getn(messageQueue)
    if n > 0 then
      message = tremove(messageQueue, n)
      return message
    end
  end
  if not CanWait() then
    error("no message can come any more", 2)
  end
  local m, f = EngineWait(timeout)
  if f then
    gYieldResult = RunCommand(f)
  else
    local c = getn(commandQueue)
    if c > 0 then
      gYieldResult = RunCommand(tremove(commandQueue, c))
    end
  end
  return m
end

function Yield()
  return yield()
end

function ReadFile(name)
  return dofile("assets/" .. name)
end

function CloseWindow(v)
  PostMessage(CreateCloseMessage())
  if v ~= nil then
    ModalReturn(v)
  end
end

function CustomCreator(x)
end

function GetString(id, a1, a2, a3, a4, a5)
  return _GetString(id, a1 or "", a2 or "", a3 or "", a4 or "", a5 or "")
end

function SetBitmap(name, image, scale)
  _SetBitmap(name, image, scale or 1)
end

function PopModal(id)
  DoPopModal(id)
end

function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

function DisplayDialog(t)
  local file = t[1]
  if file == nil or file == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(file)
  if ModalRefused(id, "the screen " .. tostring(file)) then
    return nil
  end
  gDialogTable = t
  ReadFile(file)
  WaitForCloseMessage(id)
  local value = gReturnValue
  gReturnValue = nil
  return value
end

function SelectLayer(n)
  return function() DoSelectLayer(n) end
end

function Group(t)
  return function() MakeDialog(t) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

function Pause(ms, anyKey)
  local finish = GetTimer() + ms
  while GetTimer() < finish do
    local m = WaitForMessage(finish - GetTimer(), true)
    if m then
      if anyKey and m.type == kPressAnyKey then
        return
      end
      tinsert(messageQueue, m)
    end
  end
end

-- "_SetState" is the window manager's, bound after the prelude has run.
function SetState(key, value)
  if type(value) == "boolean" then
    if value then
      value = 1
    else
      value = 0
    end
  end
  _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(key, button)
  if key and button then
    _RegisterHotkey(key, button)
  end
end

-- The globals scripts call the prelude's functions by, in the order the
-- functions were defined.
for _, entry in ipairs({
  { "Color", Color }, { "FColor", FColor }, { "Push", Push }, { "Pop", Pop },
  { "DoWindow", DoWindow }, { "DoDialogCommand", DoDialogCommand }, { "MakeDialog", MakeDialog },
  { "Creating", Creating }, { "SetBeginGroup", SetBeginGroup }, { "BeginGroup", BeginGroup },
  { "GetTag", GetTag }, { "SetDefaultStyle", SetDefaultStyle }, { "SetStyle", SetStyle },
  { "AppendStyle", AppendStyle }, { "SetFocus", SetFocus }, { "SetDefault", SetDefault },
  { "DistributeX", DistributeX }, { "DistributeY", DistributeY },
  { "WaitForCloseMessage", WaitForCloseMessage }, { "ModalRefused", ModalRefused },
  { "DoModal", DoModal }, { "ScreenFailed", ScreenFailed }, { "DoMainWindow", DoMainWindow },
  { "ModalReturn", ModalReturn }, { "DisplaySplash", DisplaySplash },
  { "FlushMessages", FlushMessages }, { "WaitForMessage", WaitForMessage }, { "Yield", Yield },
  { "ReadFile", ReadFile }, { "CloseWindow", CloseWindow }, { "CustomCreator", CustomCreator },
  { "GetString", GetString }, { "SetBitmap", SetBitmap }, { "PopModal", PopModal },
  { "SwapToModal", SwapToModal }, { "DisplayDialog", DisplayDialog }, { "SelectLayer", SelectLayer },
  { "Group", Group }, { "FitToChildren", FitToChildren }, { "Pause", Pause },
  { "SetState", SetState }, { "RegisterHotkey", RegisterHotkey },
}) do
  _G[entry[1]] = entry[2]
end

-- The engine takes the prelude up with its half of the waits and answers
-- nothing else to scripts: it keeps the function this answers, through
-- which it queues a message and a command that come while the script runs.
return function(wait, canWait, resumeCommand)
  EngineWait, CanWait, ResumeCommand = wait, canWait, resumeCommand
  return function(m, f)
    if m ~= nil then
      tinsert(messageQueue, m)
    end
    if f ~= nil then
      tinsert(commandQueue, f)
    end
  end
end
)";

} // namespace

// Answers the prelude's queue function, or null when the chunk fails to compile, raises an error
// while running, or its take-up step fails or answers something that is not a function; each
// failure is logged and nothing is thrown. The chunk copies engine functions into locals as it
// runs, so they must already be globals of L (TWindowScriptApi::Bind) before this is called. A
// function bound afterwards, such as "_SetState", is reached only where the prelude looks it up by
// its global name at call time.
std::unique_ptr<TLuaFunction> RunWindowScriptPrelude(lua_State* L, TWindowScriptApi& api)
{
    // The stack height on entry. Whatever the chunk and the calls leave behind, a result or an
    // error message, is dropped back to this height at the end, so the caller finds L as it left
    // it.
    const int top = lua_gettop(L);
    // Stays null unless compiling, running and taking up the prelude all succeed and the last call
    // answers a function.
    std::unique_ptr<TLuaFunction> queue;
    // The length is sizeof minus one, so the raw string's terminating null is not part of the
    // chunk. "gScreenInit" is the chunk name Lua puts into messages about errors inside the
    // prelude. A nonzero status leaves the error message on top and skips both calls below.
    int status = luaL_loadbuffer(L, kPreludeText, sizeof kPreludeText - 1, "gScreenInit");
    // Runs the chunk with no message handler and keeps one result: the take-up function that its
    // last statement returns. While running, the chunk sets its globals and captures the engine
    // functions and queue tables as locals. An error raised meanwhile leaves its plain message on
    // top, with no traceback, and a nonzero status.
    if (status == 0)
        status = lua_pcall(L, 0, 1, 0);
    // PushPreludeSide pushes PreludeWait, CanWait and ResumeCommand above the take-up function and
    // answers 3. This call therefore passes them as wait, canWait and resumeCommand, in that
    // order, filling the prelude's EngineWait, CanWait and ResumeCommand locals. The first call
    // must come before the push, because the function to call has to lie under its arguments. If
    // the chunk answered something that is not a function, this call fails and its message is on
    // top.
    if (status == 0)
        status = lua_pcall(L, api.PushPreludeSide(L), 1, 0);
    // Both checks are needed. Status 0 with a non-function on top means the take-up function
    // answered nil or another value, which would give the engine nothing to queue messages and
    // commands through.
    if (status == 0 && lua_isfunction(L, -1)) {
        // Made while the queue function is still the top of the stack, before lua_settop below
        // drops it. The engine calls it as (message, command): a non-nil message is appended to
        // the prelude's message queue, a non-nil command to its command queue, and either may be
        // nil. It keeps appending to the current tables even after FlushMessages replaces them,
        // because it reaches them through the same locals that FlushMessages reassigns.
        queue = std::make_unique<TLuaFunction>(L);
    } else {
        // After a failed step the error value is on top; after a successful run that answered no
        // function there is no message, so fixed text is used. Example: a chunk that returned
        // nothing would give nil from the first call. The second call would then fail with Lua's
        // own "attempt to call" message, and that message, not this fixed text, is logged.
        const char* message = status != 0 ? lua_tostring(L, -1) : "it answered no queue";
        // lua_tostring answers null when the error value is neither a string nor a number, as with
        // an error raised with a table, hence the fallback text.
        LogMessage("ERROR: the window script prelude failed: %s", message ? message : "(no message)");
    }
    // Restores the entry height on both paths. After success it drops the queue function; after
    // failure it drops the error message. Either way the caller's stack is unchanged, whether or
    // not the prelude ran.
    lua_settop(L, top);
    // Null tells the caller the prelude did not take, and the reason has already been logged. On
    // success the queue function is stored in no global, so this returned object is how the engine
    // reaches it to queue a message or command that comes while the script runs.
    return queue;
}
