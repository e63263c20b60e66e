/*
 * Binds the animated sprite's script functions. Each name in the table maps to a pusher that puts
 * one sprite's member, bound to that sprite, into a Lua state. The registration call walks the
 * table for that state.
 */
#include "core/graphics/sprites/animatedspriteapi.h"

#include "core/graphics/sprites/animatedsprite.h"
#include "core/script/luabinding.h"

namespace {

// SetLayer is the base sprite's own.
void PushSetLayer(lua_State* L, TAnimatedSprite* sprite)
{
    // The cast to the base class lets the base's member pointer bind to the sprite.
    PushLuaMember(L, static_cast<TSprite*>(sprite), &TSprite::SetLayer);
}

// The script name "Die" runs StopTasks, and "SetLayer" goes through the wrapper above; every other
// name matches its member.
const TLuaMemberEntry<TAnimatedSprite> kFunctions[] = {
    {"SetCurrentFrame", &PushBoundMember<&TAnimatedSprite::SetCurrentFrame>},
    {"WaitLuaNextFrame", &PushBoundRawMember<TAnimatedSprite, &TAnimatedSprite::WaitLuaNextFrame>},
    {"Die", &PushBoundMember<&TAnimatedSprite::StopTasks>},
    {"Pause", &PushBoundMember<&TAnimatedSprite::Pause>},
    {"IsPlaying", &PushBoundMember<&TAnimatedSprite::IsPlaying>},
    {"Load", &PushBoundMember<&TAnimatedSprite::Load>},
    {"GetScript", &PushBoundMember<&TAnimatedSprite::GetScript>},
    {"SetAlpha", &PushBoundMember<&TAnimatedSprite::SetAlpha>},
    {"SetLayer", &PushSetLayer},
    {"RemoveSprite", &PushBoundMember<&TAnimatedSprite::RemoveSprite>},
    {"Random", &PushBoundMember<&TAnimatedSprite::Random>},
};

} // namespace

void RegisterAnimatedSpriteFunctions(lua_State* L, TAnimatedSprite* sprite)
{
    RegisterLuaMembers<TAnimatedSprite>(L, sprite, kFunctions);
}
