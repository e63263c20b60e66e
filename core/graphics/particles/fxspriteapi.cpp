/*
 * Binds CreateFx to `sprite` in a script state and sets the global gParent to that sprite.
 */
#include "core/graphics/particles/fxspriteapi.h"

#include "core/graphics/particles/fxsprite.h"
#include "core/script/luabinding.h"

namespace {

const TLuaMemberEntry<TFxSprite> kFunctions[] = {
    {"CreateFx", &PushBoundRawMember<TFxSprite, &TFxSprite::CreateFx>},
};

} // namespace

void RegisterFxSpriteFunctions(lua_State* L, TFxSprite* sprite)
{
    RegisterLuaMembers<TFxSprite>(L, sprite, kFunctions);
    // Light userdata is a bare pointer, so gParent holds no reference that keeps the sprite alive.
    lua_pushlightuserdata(L, sprite);
    SetLuaGlobal(L, "gParent");
}
