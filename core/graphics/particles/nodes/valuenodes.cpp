/*
 * Implements the nodes that put values on the stack: record members and named parameters, vectors
 * gathered from operands, a colour with a replaced alpha, and the rate-limited debug report.
 */
#include "core/graphics/particles/nodes/valuenodes.h"

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/platform/failure.h"

bool FGetParticleParam::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    // The named parameter's node pushes its own value at the cursor.
    if (mBase < 0) {
        TParticleFunction* node = cursor->system ? cursor->system->GetNamedParameter(-mBase) : nullptr;
        return node && node->Evaluate(context, cursor);
    }
    // Like member bases, only the low byte counts; base + mCount must fit in the record.
    const int base = mBase & 0xFF;
    if (base + mCount > context->recordFloats)
        return false;
    return cursor->Push(context->record + base, mCount);
}

bool FVec::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // Every operand has at least one float, so n operands hold n floats.
    const int n = cursor->operandCount;
    // Operands lie back to back, so n scalars are n consecutive floats starting at operand 0.
    return n >= 1 && n <= 4 && cursor->Push(cursor->Operand(0), n);
}

bool FAlpha::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    if (cursor->Size(0) < 3 || cursor->operandCount < 2)
        return false;
    const float* a = cursor->Operand(0);
    const float result[4] = {a[0], a[1], a[2], cursor->First(1)};
    return cursor->Push(result, 4);
}

bool FDebug::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // When the system withholds the report the node still succeeds, so the stream is not cut
    // short.
    if (cursor->system && !cursor->system->TakeDebugReport())
        return true;
    TString text;
    for (int i = 0; i < cursor->operandCount; ++i) {
        text += "(";
        const float* values = cursor->Operand(i);
        for (int c = 0; c < cursor->Size(i); ++c) {
            if (c > 0)
                text += ",";
            text += TString::Format("%f", double(values[c]));
        }
        text += ") ";
    }
    const TString message = TString::Format("Particle Values: %s", text.CStr());
    TFailure::GetInstance()->ReportMessage(message.CStr());
    return true;
}
