/*
 * Lists every script name a particle expression can use, with the factory that builds its node and
 * whether the name is also a script function. The operator names come first and carry false; fLess
 * and fLessEqual reuse the FLt and FLe factories, so they build the same classes as lt and le.
 */
#include "core/graphics/particles/nodes/nodetypes.h"

#include "core/graphics/particles/nodes/arithmeticnodes.h"
#include "core/graphics/particles/nodes/membernodes.h"
#include "core/graphics/particles/nodes/randomnodes.h"
#include "core/graphics/particles/nodes/timenodes.h"
#include "core/graphics/particles/nodes/valuenodes.h"

namespace {

// Each of the 27 names appears once; a factory may appear under two names.
const TParticleNodeType kTypes[] = {
    {"assign", &FAssign::CreateInstance, false},
    {"lt", &FLt::CreateInstance, false},
    {"le", &FLe::CreateInstance, false},
    {"add", &FAdd::CreateInstance, false},
    {"unm", &FUnm::CreateInstance, false},
    {"mul", &FMul::CreateInstance, false},
    {"div", &FDiv::CreateInstance, false},
    {"sub", &FSub::CreateInstance, false},
    {"index", &FIndex::CreateInstance, false},
    {"vindex", &FVIndex::CreateInstance, false},
    {"newindex", &FNewIndex::CreateInstance, false},
    {"fTimeScale", &FTimeScale::CreateInstance, true},
    {"fAge", &FAge::CreateInstance, true},
    {"fPick", &FPick::CreateInstance, true},
    {"fFade", &FFade::CreateInstance, true},
    {"fOpenCycle", &FOpenCycle::CreateInstance, true},
    {"fClosedCycle", &FClosedCycle::CreateInstance, true},
    {"fAlpha", &FAlpha::CreateInstance, true},
    {"fDebug", &FDebug::CreateInstance, true},
    {"fDistance", &FDistance::CreateInstance, true},
    {"f2dRadius", &F2dRadius::CreateInstance, true},
    {"f2dRotation", &F2dRotation::CreateInstance, true},
    {"fVec", &FVec::CreateInstance, true},
    {"fRange", &FRange::CreateInstance, true},
    {"fExpire", &FExpire::CreateInstance, true},
    {"fLess", &FLt::CreateInstance, true},
    {"fLessEqual", &FLe::CreateInstance, true},
};

} // namespace

// The span covers the whole static array, so it stays valid for the program's lifetime.
std::span<const TParticleNodeType> GetParticleNodeTypes()
{
    return kTypes;
}
