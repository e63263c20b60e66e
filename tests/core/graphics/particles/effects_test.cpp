// The game's effect scripts (assets/fx) run on the particle system: each
// compiles without a refused statement or a script error, makes particles,
// and ends by itself, but for the start screen's endless one.

#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"

#include "particletestsupport.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>

namespace hmtest {
namespace {

class EffectScripts : public ParticleTest {
protected:
    // Reads each entry of HM_SOURCE_DIR/assets/fx in binary and stores its whole text in `files`
    // under "fx/" plus its file name, which are the names the cases below load.
    EffectScripts()
    {
        const std::filesystem::path folder = std::filesystem::path(HM_SOURCE_DIR) / "assets" / "fx";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            files.PutText("fx/" + entry.path().filename().string(), text.str());
        }
    }
};

TEST_F(EffectScripts, EveryEffectRunsAndTheOneShotsEnd)
{
    struct Case {
        const char* name;
        bool ends;
    };
    // Each case pairs a script with whether it must finish inside the run; fireflies alone is
    // expected to be still going when the run ends.
    const Case cases[] = {
        {"fx/hint.lua", true},      {"fx/freehint.lua", true},    {"fx/hinttrail.lua", true},
        {"fx/extrahint.lua", true}, {"fx/fingerprint.lua", true}, {"fx/fireflies.lua", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log so that the error checks after the run see only this script's messages.
        files.ClearLog();
        TFxSpriteAnimTask task;
        // The effect goes under a parent so that a finished effect leaving the tree can be
        // checked.
        auto parent = TSprite::Create(0, nullptr);
        auto effect = CreateFxSprite(1, c.name, &task);
        ASSERT_EQ(effect->GetScriptName(), TString(c.name));
        // Moves the effect to (300, 200) through the translation row of its matrix.
        effect->GetSpec().mMatrix.At(2, 0) = 300;
        effect->GetSpec().mMatrix.At(2, 1) = 200;
        parent->AddChild(effect);
        int most = 0;
        bool ended = false;
        // Ten seconds of effect at most.
        for (int run = 0; run < 800 && !ended; ++run) {
            // Drawing marks the effect as drawn, which the task needs before it steps it; then the
            // clock moves one task period and Animate returning false means no effect is left on
            // the task.
            parent->Draw(TDrawSpec(), -1);
            mClock.Advance(TFxSpriteAnimTask::kPeriod);
            ended = !task.Animate();
            // The peak count is kept, not the last, because a one-shot effect may have no
            // particles left when it ends.
            most = std::max(most, effect->GetParticleSystem().GetParticleCount());
        }
        EXPECT_GT(most, 0);
        EXPECT_EQ(ended, c.ends);
        // A finished effect leaves its parent, so a null parent must go with ending.
        EXPECT_EQ(effect->GetParent() == nullptr, c.ends);
        EXPECT_FALSE(files.Logged("Lua error")) << files.Log();
        EXPECT_FALSE(files.Logged("refused")) << files.Log();
        EXPECT_FALSE(target.draws.empty());
    }
}

} // namespace
} // namespace hmtest
