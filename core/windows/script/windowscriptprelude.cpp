#include "core/windows/script/windowscriptprelude.h"

#include "core/platform/log.h"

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
  table.insert(gParent, 1, w)
end

function Pop()
  table.remove(gParent, 1)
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
  table.foreachi(t, DoDialogCommand)
  typename = t.typename
  gCurrentDefaultStyle = style
  if typename then
    PostCreate(t, typename)
  end
end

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
  while not gClosedWindows[id] do
    local m = WaitForMessage()
    if m then
      gLastMessage = m
      if m.type == kModalClosed then
        if m.name == id then
          return
        end
        gClosedWindows[m.name] = true
      end
    end
  end
  gClosedWindows[id] = nil
end

-- PushModal answers "" when windows already nest as deep as they may: the
-- screen (`screen` names it) is reported and not shown, and its caller goes
-- on as if it had been closed. The prelude reports through _ReportError,
-- as every script error is reported, whatever the game left in _ALERT.
function ModalRefused(id, screen)
  if id ~= "" then
    return false
  end
  _ReportError(screen .. " could not be opened: windows nest too deep")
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
function ScreenFailed(file, problem, id)
  _ReportError("the screen " .. tostring(file) .. " could not be opened: " .. tostring(problem))
  PopModal(id)
  if OnScreenFailed and not gTellingScreenFailure then
    gTellingScreenFailure = true
    OnScreenFailed(file)
    gTellingScreenFailure = nil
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
          gClosedWindows[m.name] = true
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

function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

-- Taken once, so that no script changes what runs the commands.
local create, resume, yield, status = coroutine.create, coroutine.resume, coroutine.yield, coroutine.status
local unpack, rawget, ReportError = unpack, rawget, _ReportError

-- A command (a button's, or a call the engine hands over) runs in a
-- coroutine of its own: its error ends the command alone and is reported,
-- the answer is nil, and the wait it came to goes on. A protected call
-- could not wait; this coroutine may: what it yields is yielded on to the
-- engine, and what the engine resumes with is handed back to it.
local function RunCommand(f)
  local co = create(function() return f() end)
  local function Settle(ok, ...)
    if not ok then
      ReportError(rawget(arg, 1))
      return nil
    end
    if status(co) == "dead" then
      return rawget(arg, 1)
    end
    return Settle(resume(co, yield(unpack(arg))))
  end
  return Settle(resume(co))
end

-- Queued messages come back newest first; a command that came with the
-- wait (or the newest queued one) runs here, and its result goes back to
-- the engine with the next wait.
function WaitForMessage(timeout, skipQueue)
  if not skipQueue then
    local n = table.getn(gMessageQueue)
    if n > 0 then
      message = table.remove(gMessageQueue, n)
      return message
    end
  end
  local m, f = HandleGetMessage(timeout)
  if f then
    gYieldResult = RunCommand(f)
  else
    local c = table.getn(gCommandQueue)
    if c > 0 then
      local command = table.remove(gCommandQueue, c)
      gYieldResult = RunCommand(command)
    end
  end
  return m
end

function Yield()
  return coroutine.yield()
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
      table.insert(gMessageQueue, m)
    end
  end
end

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
)";

} // namespace

bool RunWindowScriptPrelude(lua_State* L)
{
    const int top = lua_gettop(L);
    const bool ran = lua_dobuffer(L, kPreludeText, sizeof kPreludeText - 1, "gScreenInit") == 0;
    if (!ran) {
        const char* message = lua_tostring(L, -1);
        LogMessage("ERROR: the window script prelude failed: %s", message ? message : "(no message)");
    }
    lua_settop(L, top);
    return ran;
}
