/*
 * Implements the nodes that address the particle record by float index. Each one checks its
 * operand count and sizes, truncates float operands to indices and bounds-checks them against the
 * record before any read or write; a refusal answers false with nothing pushed.
 */
#include "core/graphics/particles/nodes/membernodes.h"

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/platform/failure.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"

#include <cstdint>
#include <cstring>

namespace {

// A member base from the script: its low 8 bits, as member bases are.
int64_t MemberBase(float value)
{
    // 260.7 truncates to 260, whose low byte is 4.
    return TruncateToInt(value) & 0xFF;
}

bool InsideRecord(const TParticleContext& context, int64_t index)
{
    // Valid float offsets run from 0 to recordFloats - 1.
    return index >= 0 && index < context.recordFloats;
}

void ReportOutOfRange(int k, const TString* name)
{
    const TString message = name ? TString::Format("Out of range parameter index [%d] when indexing %s", k,
                                                   LoggedText(*name).CStr())
                                 : TString::Format("Out of range parameter index [%d]", k);
    TFailure::GetInstance()->Report(message.CStr(), __LINE__, __FILE_NAME__);
}

} // namespace

bool FAssign::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    if (cursor->operandCount != 3)
        return false;
    const int k = TruncateToInt(cursor->First(1));
    const int n = cursor->Size(0);
    // Summed in 64 bits so a huge k cannot wrap; k = 5, n = 3 and 8 record floats write floats 5
    // to 7.
    if (k < 0 || int64_t(k) + n > context->recordFloats)
        return false;
    std::memcpy(context->record + k, cursor->Operand(0), sizeof(float) * size_t(n));
    return true;
}

bool FIndex::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    if (cursor->operandCount != 2 || cursor->Size(0) != 1 || cursor->Size(1) != 1)
        return false;
    const float a = cursor->First(0);
    const int k = TruncateToInt(cursor->First(1));
    // A base of -2.0 selects named parameter 2.
    if (a < 0) {
        TParticleFunction* node =
            cursor->system ? cursor->system->GetNamedParameter(TruncateToInt(-a)) : nullptr;
        if (!node)
            return false;
        const int count = node->ResultSize(0, nullptr);
        if (k < 1 || k > count) {
            ReportOutOfRange(k, &node->GetName());
            return false;
        }
        // The parameter's value lands on operand 0, where the result goes.
        const uint8_t base = cursor->base;
        cursor->top = base;
        float value = 0.0f;
        // Checking the pushed count keeps the result 0 if the parameter pushed fewer than k
        // components.
        if (node->Evaluate(context, cursor) && k <= cursor->stack->counts[base])
            value = cursor->stack->data[cursor->stack->offsets[base] + k - 1];
        // Rewinding puts the single result over the parameter's value instead of after it.
        cursor->base = base;
        cursor->top = base;
        return cursor->Push(value);
    }
    // a = 3.9, k = 2 reads float 3 + 2 - 1 = 4.
    const int64_t index = MemberBase(a) + k - 1;
    if (!InsideRecord(*context, index)) {
        ReportOutOfRange(k, nullptr);
        return false;
    }
    return cursor->Push(context->record[index]);
}

bool FVIndex::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    if (cursor->operandCount != 2)
        return false;
    const int k = TruncateToInt(cursor->First(1));
    if (k < 1 || k > cursor->Size(0))
        return false;
    return cursor->Push(cursor->Operand(0)[k - 1]);
}

bool FNewIndex::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    if (cursor->operandCount != 3 || cursor->Size(0) != 1 || cursor->Size(1) != 1 || cursor->Size(2) != 1)
        return false;
    const float a = cursor->First(0);
    const int k = TruncateToInt(cursor->First(1));
    // The negated test also refuses NaN, and negative bases (named parameters) are never written.
    if (!(a >= 0) || k < 1)
        return false;
    const int64_t index = MemberBase(a) + k - 1;
    if (!InsideRecord(*context, index))
        return false;
    const float value = cursor->First(2);
    context->record[index] = value;
    return cursor->Push(value);
}
