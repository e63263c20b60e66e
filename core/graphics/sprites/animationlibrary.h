#pragma once
// The animation library every animated sprite's script state runs before
// the animation's own script: frame delays and frame lists (frames, loop,
// showFrame, pause, delay), fades (fadein, fadeout, setAlpha), switching to
// another animation (run) and stopping (die, halt, stop), over the sprite's
// script functions (animatedspriteapi.h). Kept as script source.

struct lua_State;

// The chunk name the library runs under.
inline constexpr const char* kAnimationLibraryChunk = "ganimationscript";

// The library's source text.
const char* GetAnimationLibrarySource();
// Runs the library in `L`; an error goes to _ALERT. Stack height unchanged.
void RunAnimationLibrary(lua_State* L);
