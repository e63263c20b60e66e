#include "core/graphics/particles/particlegenerator.h"

#include "core/platform/guid.h"
#include "core/platform/mersennetwister.h"

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<MersenneTwister> gGenerator;
int gUsers = 0;

// Just below 2^-32, so the largest output stays below 1 once rounded.
constexpr double kUnitScale = 2.3283063671497593e-10;

} // namespace

MersenneTwister* GetParticleGenerator()
{
    return gGenerator.get();
}

void AcquireParticleGenerator()
{
    if (!gGenerator) {
        gGenerator = std::make_unique<MersenneTwister>();
        TGuid guid;
        CreateGuid(guid);
        gGenerator->SeedByArray(guid.data(), int(guid.size()));
    }
    ++gUsers;
}

void ReleaseParticleGenerator()
{
    if (gUsers > 0 && --gUsers == 0)
        gGenerator.reset();
}

float ParticleRandomFloat()
{
    return gGenerator ? float(double(gGenerator->Next()) * kUnitScale) : 0.0f;
}

double ParticleRandomReal()
{
    return gGenerator ? gGenerator->NextReal() : 0.0;
}

int RandomRange(MersenneTwister& generator, int lo, int hi)
{
    // hi - lo + 1 overflows int for wide ranges; the sum stays between lo
    // and hi + 1 whatever their order, so it fits an int.
    const double span = double(hi) - double(lo) + 1.0;
    return int(int64_t(lo) + int64_t(generator.NextReal() * span));
}
