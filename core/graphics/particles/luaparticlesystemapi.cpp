/*
 * Builds the two tables of script functions of a particle script state and installs them. The
 * random functions are plain C functions over the process-wide particle generator; the system
 * functions are bound to one particle system, so each registration points them all at that system.
 */
#include "core/graphics/particles/luaparticlesystemapi.h"

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/particlegenerator.h"
#include "core/platform/mersennetwister.h"
#include "core/script/luabinding.h"

namespace {

// lo and hi truncated (saturating) first.
int ScriptRandomRange(lua_State* L)
{
    // Without a generator the answer is `lo`.
    MersenneTwister* generator = GetParticleGenerator();
    const int lo = luaL_numbertoint(lua_tonumber(L, 1));
    const int hi = luaL_numbertoint(lua_tonumber(L, 2));
    // RandomRange's rules for the range apply as they are; lo is not checked against hi here.
    lua_pushnumber(L, generator ? RandomRange(*generator, lo, hi) : lo);
    return 1;
}

int ScriptRandomFloat(lua_State* L)
{
    // No generator argument here: ParticleRandomFloat draws on its own.
    lua_pushnumber(L, ParticleRandomFloat());
    return 1;
}

const TLuaFunctionEntry kGeneratorFunctions[] = {
    {"RandomRange", &PushCFunction<ScriptRandomRange>},
    {"RandomFloat", &PushCFunction<ScriptRandomFloat>},
};

using TSystem = TLuaParticleSystem;

// The four option setters differ only in how many values the script passes.
constexpr auto kSetOption = &PushBoundRawMember<TSystem, &TSystem::SetRendererOption>;

// The raw entries are the members that take the lua_State and read their own arguments; the others
// take converted arguments.
const TLuaMemberEntry<TSystem> kSystemFunctions[] = {
    {"SetRendererOption1", kSetOption},
    {"SetRendererOption2", kSetOption},
    {"SetRendererOption3", kSetOption},
    {"SetRendererOption4", kSetOption},
    {"SetNumParticles", &PushBoundMember<&TSystem::SetNumParticles>},
    {"_SetTexture", &PushBoundMember<&TSystem::SetTextureByName>},
    {"CreateParticles", &PushBoundMember<&TSystem::CreateParticles>},
    {"Allocate", &PushBoundRawMember<TSystem, &TSystem::Allocate>},
    {"CompileParam", &PushBoundRawMember<TSystem, &TSystem::CompileParam>},
    {"GetParticleMemberParts", &PushBoundRawMember<TSystem, &TSystem::GetParticleMemberParts>},
    {"GetParticleCount", &PushBoundMember<&TSystem::GetParticleCountForScript>},
    {"AccumulateInitStream", &PushBoundMember<&TSystem::AccumulateInitStream>},
    {"AccumulateAnimStream", &PushBoundMember<&TSystem::AccumulateAnimStream>},
    {"Done", &PushBoundMember<&TSystem::SetDone>},
};

} // namespace

void RegisterParticleGeneratorFunctions(lua_State* L)
{
    RegisterLuaFunctions(L, kGeneratorFunctions);
}

void RegisterParticleSystemFunctions(lua_State* L, TLuaParticleSystem* system)
{
    // A later call for another system replaces these globals, which is why shared states rebind
    // before each update.
    RegisterLuaMembers<TSystem>(L, system, kSystemFunctions);
}
