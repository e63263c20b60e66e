#pragma once
// An effect sprite: a sprite that carries a particle system and draws its
// particles as part of the sprite tree.
//
// It publishes two named parameters to its particle script, "dLocus" (where
// the sprite is on screen) and "dUp" (which way its up points), written
// whenever it draws, so effects emit from wherever the sprite is placed or
// animated. The one effect task (fxspriteanimtask.h) advances it once it
// has been drawn, and removes it from its parent when its script calls
// Done. Particle scripts spawn further effects with "CreateFx" (its
// argument table: x, y, layer, spec), which adds a child effect here.
//
// Particles draw above the sprite's own texture and negative-layer
// children and below its other children; the tree's alpha and tint do not
// reach them. Always owned through a shared pointer. Main thread only.

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/nodes/emitternodes.h"
#include "core/graphics/sprites/sprite.h"

#include <memory>

struct lua_State;
class TFxSpriteAnimTask;

class TFxSprite : public TSprite {
public:
    // CreateFx calls made while the spawned effects load, one inside the
    // other, go no deeper than this.
    static constexpr int kMaxCreateFxNesting = 16;
    // An effect the game made and every effect spawned from it, at any
    // depth, make one family: at most this many of them are alive at once,
    // however the script spreads its CreateFx calls.
    static constexpr int kMaxFamilyEffects = 64;

    explicit TFxSprite(int layer);
    ~TFxSprite() override;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TFxSprite::GetClassId); }
    TString GetClassName() const override { return "TFxSprite"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TSprite::IsKindOf(id); }

    // Publishes the emitter's place and direction, then draws the texture,
    // the particles and the children (see above). Nothing when hidden.
    void Draw(const TDrawSpec& parent, int depth) override;

    // Publishes "dLocus" and "dUp", loads the particle script and enters
    // the sprite in `task` (null: TFxSpriteAnimTask::Get). False when the
    // script does not load (the sprite then never runs). An empty name
    // does nothing and answers true.
    bool Load(TString name, TFxSpriteAnimTask* task);

    // Added to every particle position when drawing; its z becomes the
    // particles' depth.
    void SetParticleOffset(const TVec3& offset) { mParticleOffset = offset; }
    const TVec3& GetParticleOffset() const { return mParticleOffset; }
    TLuaParticleSystem& GetParticleSystem() { return mParticleSystem; }
    const TEmitterLocus& GetLocus() const { return mLocus; }
    const TEmitterUp& GetUp() const { return mUp; }
    TString GetScriptName() const { return mScriptName; }
    TString GetScriptFolder() const { return mScriptFolder; }
    bool WasDrawn() const { return mDrawn; }
    // The effect task's step.
    void Step(int ms) { mParticleSystem.Update(ms); }

    // Script: CreateFx({x =, y =, layer =, spec =}). A child effect of
    // `spec` (after this sprite's script folder and "/" when it has one) at
    // (x, y), added to this sprite. No results.
    int CreateFx(lua_State* L);

protected:
    // The texture, then the particles.
    void DrawOwn(const TDrawSpec& combined) override;

private:
    // The effects of one family alive. Null `family` in Make starts one.
    struct TFamily {
        int alive = 0;
    };

    static std::shared_ptr<TFxSprite> Make(int layer, const TString& name, TFxSpriteAnimTask* task,
                                           std::shared_ptr<TFamily> family);
    friend std::shared_ptr<TFxSprite> CreateFxSprite(int layer, TString name, TFxSpriteAnimTask* task);

    std::shared_ptr<TFamily> mFamily;

    TVec3 mParticleOffset;
    TEmitterLocus mLocus;
    TEmitterUp mUp;
    // After the two nodes it refers to, so it goes before them.
    TLuaParticleSystem mParticleSystem;
    TString mScriptName;
    TString mScriptFolder;
    bool mDrawn = false;
};

// A new effect sprite of `layer` running the particle script `name`,
// entered in `task` (null: the shared one). Returned even when the script
// does not load; the caller adds it to a parent and may set its particle
// offset.
std::shared_ptr<TFxSprite> CreateFxSprite(int layer, TString name, TFxSpriteAnimTask* task);

// The sprite as an effect sprite; empty when it is another kind.
std::shared_ptr<TFxSprite> ToFxSprite(const std::shared_ptr<TSprite>& sprite);
