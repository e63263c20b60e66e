#pragma once
// The script functions of a particle script state: RandomRange and
// RandomFloat over the process-wide particle generator, and the functions
// bound to one particle system (SetRendererOption1 to 4, SetNumParticles,
// _SetTexture, CreateParticles, Allocate, CompileParam,
// GetParticleMemberParts, GetParticleCount, AccumulateInitStream,
// AccumulateAnimStream, Done; see luaparticlesystem.h).

struct lua_State;
class TLuaParticleSystem;

void RegisterParticleGeneratorFunctions(lua_State* L);
// Sets them as globals of `L`, replacing earlier ones; the system must
// outlive every call of them.
void RegisterParticleSystemFunctions(lua_State* L, TLuaParticleSystem* system);
