/*
 * Fixture and helpers shared by the particle tests. ParticleTest's constructor clears settings,
 * registers asset loaders, and installs the test file registry, the recording draw target and a
 * fake clock starting at 1000 ms; the destructor uninstalls them in reverse. MakeSystem builds
 * systems from script text; Global, GlobalType and Particle read state back; CountLogged counts
 * matches in the shared log. TRecordingTarget snapshots every draw together with the texture and
 * blend mode current at that moment.
 */
#pragma once
// Shared pieces of the particle tests: the sprite tests' files and log,
// the script-code registry, a recording draw target, a fake clock, and
// systems made from script text.

#include "core/graphics/display/vertexsource.h"
#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/particledrawtarget.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/os/system/clock.h"
#include "core/platform/settings.h"
#include "core/script/scriptcode.h"
#include "tests/core/graphics/sprites/spritetestsupport.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hmtest {

// Every draw a particle renderer sends, with the vertices it covered.
class TRecordingTarget : public TParticleDrawTarget {
public:
    // One draw with the state set when it was issued; indices are filled only for indexed draws.
    struct TDraw {
        std::shared_ptr<TTexture> texture;
        int blendMode = 0;
        int32_t primitive = 0;
        std::vector<TTexturedVertex> vertices;
        bool indexed = false;
        std::vector<uint16_t> indices;
    };

    void SetTexture(const std::shared_ptr<TTexture>& texture) override { mTexture = texture; }
    void SetBlendMode(int32_t mode) override
    {
        mBlendMode = mode;
        blendModes.push_back(mode);
    }
    void DrawVertices(int32_t primitive, const TVertexSource& source) override { Record(primitive, source); }
    // Record runs first because it appends the entry that back() then marks as indexed and fills
    // with count indices.
    void DrawIndexedVertices(int32_t primitive, const TVertexSource& source, const uint16_t* indices,
                             uint32_t count) override
    {
        Record(primitive, source);
        draws.back().indexed = true;
        draws.back().indices.assign(indices, indices + count);
    }

    std::vector<TDraw> draws;
    std::vector<int> blendModes;

private:
    void Record(int32_t primitive, const TVertexSource& source)
    {
        // The source's vertices are taken as TTexturedVertex, the format the particle renderer
        // submits; GetCount vertices are copied, so the record stays valid after the buffer
        // changes.
        const auto* first = static_cast<const TTexturedVertex*>(source.GetVertices());
        draws.push_back({mTexture,
                         mBlendMode,
                         primitive,
                         std::vector<TTexturedVertex>(first, first + source.GetCount()),
                         false,
                         {}});
    }

    std::shared_ptr<TTexture> mTexture;
    int mBlendMode = 0;
};

class ParticleTest : public ::testing::Test {
protected:
    // mClock is declared before mClockScope, so the clock already exists when the scope takes it
    // and outlives it on destruction.
    ParticleTest() : mClockScope(mClock)
    {
        // Cleared on both ends, so settings a test sets, such as brokenindexedverts, don't leak
        // into the next test.
        SettingsMap().clear();
        RegisterGraphicsAssetLoaders();
        RegisterAnimationAssetLoaders();
        SetScriptCodeRegistry(&files.mRegistry);
        SetParticleDrawTarget(&target);
    }
    ~ParticleTest() override
    {
        // Uninstalled before members are destroyed, so no global keeps pointing at this fixture's
        // target or registry.
        SetParticleDrawTarget(nullptr);
        SetScriptCodeRegistry(nullptr);
        SettingsMap().clear();
    }

    // A system running `script` (text, not a file).
    std::unique_ptr<TLuaParticleSystem> MakeSystem(const std::string& script)
    {
        auto system = std::make_unique<TLuaParticleSystem>();
        system->LoadText(script.c_str());
        return system;
    }

    static double Global(TLuaParticleSystem& system, const char* name)
    {
        lua_State* L = system.GetState();
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        // lua_tonumber gives 0 for nil or any non-numeric value, so tests that need to tell nil
        // apart use GlobalType.
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    static std::string GlobalType(TLuaParticleSystem& system, const char* name)
    {
        lua_State* L = system.GetState();
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const std::string type = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return type;
    }
    // The floats of live particle `index` (in live-list order).
    static std::vector<float> Particle(TLuaParticleSystem& system, int index, int from, int count)
    {
        // index must be below the live count; the list is walked from its start because its
        // iterator isn't random-access.
        auto it = system.GetCollection().GetLive().begin();
        std::advance(it, index);
        return std::vector<float>(*it + from, *it + from + count);
    }
    int CountLogged(const std::string& text) const
    {
        const std::string log = files.Log();
        int n = 0;
        // Resuming at at + 1 counts overlapping matches too.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    TSpriteFiles files;
    TRecordingTarget target;
    // Starts at 1000 ms; tests advance it to cross time-based limits such as the once-a-second
    // debug report.
    os::TFakeClock mClock{1000};

private:
    os::TScopedClock mClockScope;
};

} // namespace hmtest
