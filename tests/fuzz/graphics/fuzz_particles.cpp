// Particle scripts: the script runs over the particle library, its
// statements compile into node streams, and the system takes a few update
// steps (the script's Update, new particles through the init stream, the
// anim stream) and draws into a target that drops what it gets.
//
// The script runtime has no step limit, so inputs that could run without
// end are left out: loops ("while", "repeat", "for"), "return" (a tail call
// loops without growing the stack) and "rep" (string.rep makes strings of
// any size). Recursion without a tail call ends with a stack overflow.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/graphics/fuzzdevice.h"

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/particledrawtarget.h"

#include <string_view>

namespace {

class TNullParticleTarget : public TParticleDrawTarget {
public:
    void SetTexture(const std::shared_ptr<TTexture>&) override {}
    void SetBlendMode(int32_t) override {}
    void DrawVertices(int32_t, const TVertexSource&) override {}
    void DrawIndexedVertices(int32_t, const TVertexSource&, const uint16_t*, uint32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Precompiled chunks (which can jump backwards) have targets of their
    // own.
    if (size > 0 && data[0] == 0x1B)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view word : {"while", "repeat", "for", "return", "rep"})
        if (text.find(word) != std::string_view::npos)
            return 0;
    static TNullParticleTarget target;
    static const bool installed = [] {
        hmfuzz::InstallTextureDevice();
        SetParticleDrawTarget(&target);
        return true;
    }();
    (void)installed;

    TLuaParticleSystem system;
    system.LoadText(TString(text.data(), int(text.size())), int(text.size()));
    const TVec3 offset(10, 20, 0);
    for (int step = 0; step < 4 && !system.IsDone(); ++step) {
        system.Update(step == 0 ? 0 : 40);
        system.Draw(&offset);
    }
    return 0;
}
