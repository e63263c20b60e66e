#pragma once
// The script function of an effect sprite's particle script: CreateFx,
// bound to the sprite, with the global gParent naming it (fxsprite.h).

struct lua_State;
class TFxSprite;

// Sets them in `L`; the sprite must outlive every call.
void RegisterFxSpriteFunctions(lua_State* L, TFxSprite* sprite);
