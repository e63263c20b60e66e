/*
 * Holds the Lua source of the particle library as one raw string and runs it in a script state.
 * Inside it, arithmetic and numeric indexing on values and member references return new {cmd,
 * params} tables through CreateValue instead of numbers, so an expression becomes a tree that
 * CompileParameters walks by calling CompileParam on each entry. A member's Init or Anim wraps the
 * tree in an "assign" node carrying the member's base and count, compiles it and accumulates it
 * into the init or anim stream. The chunk indexes ParticleMemberMT while it runs, so that table
 * must exist first; the system functions it names are looked up only when its own functions are
 * called.
 */
#include "core/graphics/particles/particlelibrary.h"

#include "auxlib.h"
#include "lua.h"

#include <cstring>

namespace {

// Value tables are constants ({x, y, ...}) or node tables ({cmd, params}).
// The language turns the results of < and <= into booleans, so scripts
// compare with fLess and kin; the metamethods exist for completeness.
constexpr const char* kLibrary = R"lua(
kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}

local function Operator(op)
  return function(...)
    return CreateValue(op, arg)
  end
end

-- The language hands unary minus a second, empty operand; negation takes
-- exactly one.
local function Negation(value)
  return CreateValue("unm", {value})
end

local operators = {__lt = "lt", __le = "le", __add = "add", __sub = "sub", __div = "div", __mul = "mul"}
for event, op in pairs(operators) do
  ValueMT[event] = Operator(op)
  ParticleMemberMT[event] = ValueMT[event]
end
ValueMT.__unm = Negation
ParticleMemberMT.__unm = Negation

ValueMT.__index = function(value, key)
  if type(key) == "number" then
    return CreateValue("vindex", {value, key})
  end
  return ValueMT[key]
end

ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    local base = GetParticleMemberParts(member)
    return CreateValue("index", {base, key})
  end
  return ParticleMemberMT[key]
end

function ParticleMemberMT.Init(member, value)
  local base, count = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {value, base, count})})
  AccumulateInitStream()
end

function ParticleMemberMT.Anim(member, value)
  local base, count = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {value, base, count})})
  AccumulateAnimStream()
end

function CreateValue(name, args)
  return setmetatable({cmd = name, params = args}, ValueMT)
end

function fGreater(a, b)
  return fLess(b, a)
end

function fGreaterEqual(a, b)
  return fLessEqual(b, a)
end

-- A bare statement runs on every update, whichever of the two declares it:
-- effects are tuned to this.
function Init(statement)
  CompileParameters({statement})
  AccumulateAnimStream()
end

function Anim(statement)
  CompileParameters({statement})
  AccumulateAnimStream()
end

function CompileParameters(list)
  local counts = {}
  table.foreachi(list, function(i, value)
    counts[i] = CompileParam(value)
  end)
  return counts
end

function Spawn(num)
  CreateParticles(num)
  Create()
end

function Value(x)
  return setmetatable({x}, ValueMT)
end

function Vec2(x, y)
  return setmetatable({x, y}, ValueMT)
end

function Vec3(x, y, z)
  return setmetatable({x, y, z}, ValueMT)
end

function Color(r, g, b, a)
  return setmetatable({r, g, b, a}, ValueMT)
end

function SetBlendMode(mode)
  SetRendererOption1(kBlendMode, mode)
end

-- Particles owed for (rate per second, elapsed milliseconds); the
-- milliseconds that did not yet make a particle carry over. A rate of 0 or
-- less makes none and leaves the carry alone.
function NewParticleGenerator()
  local accumulated = 0
  local generator = function(rate, elapsed)
    if not (rate > 0) then
      return 0
    end
    accumulated = accumulated + elapsed
    local n = math.floor(accumulated / 1000 * rate)
    accumulated = accumulated - math.floor(n * 1000 / rate)
    return n
  end
  ParticlesPerSecond = generator
  return generator
end

-- True from the first call after the time has been used up.
function NewTimeout(seconds)
  local remaining = seconds
  return function(elapsed)
    if remaining < 0 then
      return true
    end
    remaining = remaining - elapsed
    return false
  end
end

function SetTexture(texture)
  _SetTexture(texture)
end

function RequireVelocity()
  if not pVelocity then
    pVelocity = Allocate(2)
  end
end

function SetUpGravity(accel)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update()
end

function GUI_Slider(default)
  return default
end

function GUI_Texture(default)
  return default
end

function GUI_Select(default)
  return default
end

function GUI_PickTexture(default)
  return default
end

function GUI_ColorPick(r, g, b, a)
  return r, g, b, a
end
)lua";

} // namespace

// The text is a constant with static storage, so the pointer stays valid for the life of the
// process and is the same text RunParticleLibrary runs.
const char* GetParticleLibrarySource()
{
    return kLibrary;
}

void RunParticleLibrary(lua_State* L)
{
    // The height is saved so that whatever the run leaves behind, results or an error message, can
    // be dropped afterwards.
    const int top = lua_gettop(L);
    // The status is not checked: on an error the chunk stops at the failing statement, and globals
    // it set before that point stay set. The chunk name is what error messages cite as the source.
    lua_dobuffer(L, kLibrary, std::strlen(kLibrary), kParticleLibraryChunk);
    // settop rather than popping a count, since how many values remain depends on whether the run
    // failed.
    lua_settop(L, top);
}
