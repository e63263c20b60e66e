#include "core/graphics/particles/fxsprite.h"

#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/particles/fxspriteapi.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/script/luabinding.h"

#include "auxlib.h"
#include "lua.h"

namespace {

// Field `name` of the table at index 1; `fallback` when absent or not a
// number.
double NumberField(lua_State* L, const char* name, double fallback)
{
    lua_pushstring(L, name);
    lua_gettable(L, 1);
    const double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

} // namespace

TFxSprite::TFxSprite(int layer) : TSprite(layer)
{
}

TFxSprite::~TFxSprite()
{
    // The particle system closes its state after this sprite's other
    // members have gone; a finalizer calling CreateFx then must find it
    // refused.
    RevokeLuaMembers(this);
    if (mFamily)
        --mFamily->alive;
}

void TFxSprite::Draw(const TDrawSpec& parent, int depth)
{
    if (!IsVisible())
        return;
    TDrawSpec combined;
    GetSpec().Combine(combined, parent);
    const TMat3& placed = combined.mMatrix;
    mLocus.SetValue(TVec2(placed.At(2, 0), placed.At(2, 1)));
    // The image of the sprite's y axis, reversed to point up on screen.
    mUp.SetValue(TVec2(-placed.At(1, 0), -placed.At(1, 1)));
    mDrawn = true;
    TSprite::Draw(parent, depth);
}

void TFxSprite::DrawOwn(const TDrawSpec& combined)
{
    TSprite::DrawOwn(combined);
    mParticleSystem.Draw(&mParticleOffset);
}

bool TFxSprite::Load(TString name, TFxSpriteAnimTask* task)
{
    if (name.Length() == 0)
        return true;
    mParticleSystem.AddNamedParameter("dLocus", &mLocus);
    mParticleSystem.AddNamedParameter("dUp", &mUp);
    if (!mParticleSystem.Load(name))
        return false;
    mScriptName = name;
    if (!task)
        task = TFxSpriteAnimTask::Get();
    if (task)
        task->Add(std::static_pointer_cast<TFxSprite>(weak_from_this().lock()));
    return true;
}

int TFxSprite::CreateFx(lua_State* L)
{
    // A script that spawns itself while it loads would otherwise nest
    // without end, a new script state at every level.
    static int nesting = 0;
    if (nesting >= kMaxCreateFxNesting) {
        LogMessage("TFxSprite::CreateFx: effects nested %d deep, no more made", nesting);
        return 0;
    }
    // Two calls at every level would still make 2^16 effects within the
    // nesting limit.
    if (mFamily && mFamily->alive >= kMaxFamilyEffects) {
        LogMessage("TFxSprite::CreateFx: %d effects of one family alive, no more made", mFamily->alive);
        return 0;
    }
    const int top = lua_gettop(L);
    lua_settop(L, 1);
    double x = 0, y = 0, layer = 0;
    TString spec;
    if (lua_istable(L, 1)) {
        x = NumberField(L, "x", 0);
        y = NumberField(L, "y", 0);
        layer = NumberField(L, "layer", 0);
        lua_pushstring(L, "spec");
        lua_gettable(L, 1);
        spec = LuaToString(L, -1);
        lua_pop(L, 1);
    }
    if (mScriptFolder.Length() > 0)
        spec = mScriptFolder + "/" + spec;
    // The child is this sprite's: gParent names it, and a script that
    // changed gParent cannot point the engine anywhere else.
    ++nesting;
    std::shared_ptr<TFxSprite> child = Make(luaL_numbertoint(layer), spec, nullptr, mFamily);
    --nesting;
    TMat3& matrix = child->GetSpec().mMatrix;
    matrix.At(2, 0) = float(x);
    matrix.At(2, 1) = float(y);
    matrix.At(2, 2) = 1.0f;
    AddChild(child);
    // In a shared state the child's reset bound the functions to the child.
    mParticleSystem.RebindSharedFunctions();
    lua_settop(L, top);
    return 0;
}

std::shared_ptr<TFxSprite> TFxSprite::Make(int layer, const TString& name, TFxSpriteAnimTask* task,
                                           std::shared_ptr<TFamily> family)
{
    auto sprite = std::make_shared<TFxSprite>(layer);
    if (!family)
        family = std::make_shared<TFamily>();
    ++family->alive;
    sprite->mFamily = std::move(family);
    TFxSprite* raw = sprite.get();
    TLuaParticleSystem& system = sprite->mParticleSystem;
    system.SetBindHook([raw](lua_State* L) { RegisterFxSpriteFunctions(L, raw); });
    RegisterFxSpriteFunctions(system.GetState(), raw);
    const int slash = name.FindChar('/');
    sprite->mScriptFolder = slash >= 0 ? name.Mid(0, slash) : TString();
    sprite->Load(name, task);
    return sprite;
}

std::shared_ptr<TFxSprite> CreateFxSprite(int layer, TString name, TFxSpriteAnimTask* task)
{
    return TFxSprite::Make(layer, name, task, nullptr);
}

std::shared_ptr<TFxSprite> ToFxSprite(const std::shared_ptr<TSprite>& sprite)
{
    if (!sprite || !sprite->IsKindOf(TFxSprite::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<TFxSprite>(sprite);
}
