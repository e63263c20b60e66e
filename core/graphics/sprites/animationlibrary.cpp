/*
 * Holds the animation library as Lua source and runs it in a sprite's script state. The source
 * defines global helpers over the sprite's bound functions. For each entry, frames steps alpha by
 * one fade step, converts the 1-based entry to a 0-based frame and waits the frame delay.
 * fadeout(4) at alpha 1 sets a step of -0.25, reaching 0 after four frames. run loads another
 * animation and runs its script followed by a call to its entry function, "DoAnim" by default.
 */
#include "core/graphics/sprites/animationlibrary.h"

#include "auxlib.h"
#include "lua.h"

#include <cstring>

namespace {

// Frame numbers in the lists are 1-based; the sprite's frames start at 0.
// The frame delay is private to the library; alpha, alphadelta, alphacount,
// count and frame are globals the animation's script may read.
constexpr const char* kLibrary = R"lua(
local frameDelay = 16
alpha = 1
alphadelta = 0
alphacount = 0

function delay(ms)
  frameDelay = ms
end

function pause(ms)
  WaitLuaNextFrame(ms)
end

function showFrame()
  WaitLuaNextFrame(frameDelay)
end

function fadeout(n)
  alphadelta = -alpha / n
  alphacount = n
end

function fadein(n)
  alphadelta = (1 - alpha) / n
  alphacount = n
end

function setAlpha(a)
  alpha = a
  SetAlpha(a)
end

function frames(t)
  count = table.getn(t)
  for i = 1, count do
    frame = t[i]
    if alphacount ~= 0 then
      alpha = alpha + alphadelta
      SetAlpha(alpha)
      alphacount = alphacount - 1
      if alphacount == 0 then
        alphadelta = 0
      end
    end
    SetCurrentFrame(frame - 1)
    WaitLuaNextFrame(frameDelay)
  end
end

function loop(n, t)
  for i = 1, n do
    frames(t)
  end
end

function run(t)
  local name = t[1]
  local image = t.image or ""
  local mask = t.mask or ""
  local anim = t.anim or "DoAnim"
  if Load(name, image, mask) then
    local chunk = loadstring(GetScript() .. "; " .. anim .. "()")
    if chunk then
      chunk()
    end
  end
end

function die()
  Die()
end

function halt()
  Pause(true, -1)
end

function isPlaying(depth)
  return IsPlaying(depth or -1)
end

function endReferences()
end

function stop(depth)
  Pause(true, depth or -1)
end

function random(a, b)
  return Random(a, b)
end
)lua";

} // namespace

const char* GetAnimationLibrarySource()
{
    return kLibrary;
}

void RunAnimationLibrary(lua_State* L)
{
    // The stack top is saved and restored, so whatever the chunk leaves, results or an error
    // value, is dropped.
    const int top = lua_gettop(L);
    lua_dobuffer(L, kLibrary, std::strlen(kLibrary), kAnimationLibraryChunk);
    lua_settop(L, top);
}
