#pragma once
// The script functions of an animated sprite's own script state, each
// bound to that sprite: SetCurrentFrame, WaitLuaNextFrame, Die, Pause,
// IsPlaying, Load, GetScript, SetAlpha, SetLayer, RemoveSprite and Random
// (see animatedsprite.h). The animation library calls them.

struct lua_State;
class TAnimatedSprite;

// Sets them as globals of `L`; the sprite must outlive the state.
void RegisterAnimatedSpriteFunctions(lua_State* L, TAnimatedSprite* sprite);
