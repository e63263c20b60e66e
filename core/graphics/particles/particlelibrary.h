#pragma once
// The particle library every new particle script state runs before any
// particle script: blend-mode constants, value constructors, the operators
// that turn arithmetic on values and members into node tables, the
// statements Init and Anim, CompileParameters (the compile driver behind
// CompileParam), emission rates, time-outs, textures and gravity. Kept as
// script source and compiled when a state is made.

struct lua_State;

// The chunk name the library runs under.
inline constexpr const char* kParticleLibraryChunk = "particles.lua";

const char* GetParticleLibrarySource();
// Runs the library in `L`, which must hold the particle system's functions
// and the table ParticleMemberMT; an error goes to _ALERT. Stack height
// unchanged.
void RunParticleLibrary(lua_State* L);
