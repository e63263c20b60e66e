#pragma once
// The names particle expressions compile by: each node-table command names
// a node class. The operator names ("add", "assign", ...) come from the
// library's metamethods and member statements; the others are also script
// functions that build a node table of their operands.

#include "core/graphics/particles/nodes/particlefunction.h"

#include <span>

struct TParticleNodeType {
    const char* name;
    TParticleNodeFactory factory;
    // Also defined as a script function of that name.
    bool scriptFunction;
};

std::span<const TParticleNodeType> GetParticleNodeTypes();
