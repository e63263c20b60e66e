/*
 * Exercises the particle nodes one at a time, outside any compiled script. Evaluate builds a fresh
 * scratch stack, pushes each operand as one entry through a cursor, resets the cursor's base and
 * operand count, and calls the node with a context that carries an optional particle record and an
 * elapsed time. A node is taken to have pushed a result when it accepts and leaves the cursor's
 * base at 1. MakeNode finds a node by its scripted name among GetParticleNodeTypes, and
 * ResultSizeFor hands the operand sizes to ResultSize. Table-driven tests then check accepted and
 * refused shapes, record bounds, fades, cycles, random ranges and class identity.
 */
#include "core/graphics/particles/nodes/arithmeticnodes.h"
#include "core/graphics/particles/nodes/emitternodes.h"
#include "core/graphics/particles/nodes/nodetypes.h"
#include "core/graphics/particles/nodes/valuenodes.h"
#include "core/graphics/particles/particlegenerator.h"
#include "core/platform/mersennetwister.h"

#include "particletestsupport.h"

#include <cmath>
#include <limits>
#include <optional>

namespace hmtest {
namespace {

using TVector = std::vector<float>;

// One evaluation of a node over the given operands, on a fresh scratch
// stack and (when given) a particle record.
struct TOutcome {
    // What the node's Evaluate returned.
    bool accepted = false;
    std::optional<TVector> result; // what it pushed
    // Copied from the context after evaluation; fExpire clears it to end a particle.
    bool alive = true;
};

TOutcome Evaluate(TParticleFunction& node, const std::vector<TVector>& operands, TVector* record = nullptr,
                  uint32_t elapsed = 0, TLuaParticleSystem* system = nullptr)
{
    // Zeroed arrays local to this call, so no evaluation sees values that another left behind.
    float data[kScratchFloats] = {};
    uint8_t counts[kScratchEntries] = {};
    TParticleValueStack stack;
    stack.data = data;
    stack.counts = counts;
    TParticleCursor cursor;
    cursor.system = system;
    cursor.stack = &stack;
    for (const TVector& operand : operands)
        EXPECT_TRUE(cursor.Push(operand.data(), int(operand.size())));
    // The operands occupy the entries from base 0, operandCount of them.
    cursor.base = 0;
    cursor.operandCount = uint8_t(operands.size());
    TParticleContext context;
    // Without a record the context has a null pointer and zero floats, so a node that needs a
    // record has nothing it may read.
    context.record = record ? record->data() : nullptr;
    context.recordFloats = record ? int(record->size()) : 0;
    context.elapsed = elapsed;
    TOutcome outcome;
    outcome.accepted = node.Evaluate(&context, &cursor);
    // The result is the first entry's floats: add on {1, 2} and {3, 4} leaves one entry of two
    // floats, 4 and 6.
    if (outcome.accepted && cursor.base == 1)
        outcome.result = TVector(data, data + counts[0]);
    outcome.alive = context.alive;
    return outcome;
}

// Linear search by scripted name; an unknown name records a test failure and gives null.
std::shared_ptr<TParticleFunction> MakeNode(const std::string& name)
{
    for (const TParticleNodeType& type : GetParticleNodeTypes()) {
        if (name == type.name)
            return type.factory();
    }
    ADD_FAILURE() << "no node type " << name;
    return nullptr;
}

// ResultSize gets the operand count and each operand's float count: fVec on {1}, {2}, {3} passes
// counts 1, 1, 1 and answers 3.
uint8_t ResultSizeFor(const TParticleFunction& node, const std::vector<TVector>& operands)
{
    std::vector<uint8_t> counts;
    for (const TVector& operand : operands)
        counts.push_back(uint8_t(operand.size()));
    return node.ResultSize(uint8_t(counts.size()), counts.data());
}

// Used to check that lt answers 0 for NaN, that fExpire ends on NaN and that fFade passes NaN
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct TNodeCase {
    const char* name;
    std::vector<TVector> operands;
    // Empty: refused. Otherwise what the node pushes ({} when nothing).
    std::optional<TVector> result;
    // What ResultSize must answer, checked even for shapes the node refuses; fVec with five
    // operands answers 5 yet refuses.
    int resultSize;
};

// Every scripted node with a shape it takes and shapes it refuses. The
// refusals marked (bounds) read past an operand that is too short or
// missing, which the nodes must not do.
const TNodeCase kNodeCases[] = {
    {"fVec", {{1}, {2}, {3}}, TVector{1, 2, 3}, 3},
    {"fVec", {{1, 2}, {3}}, TVector{1, 2}, 2},
    {"fVec", {{1}, {2}, {3}, {4}, {5}}, std::nullopt, 5},
    {"fVec", {}, std::nullopt, 0},
    {"add", {{1, 2}, {3, 4}}, TVector{4, 6}, 2},
    {"add", {{1}, {3, 4}}, TVector{4}, 1},
    {"add", {{1, 2}, {3}}, std::nullopt, 2}, // (bounds)
    {"add", {{1}}, std::nullopt, 1},
    {"sub", {{5, 5, 5}, {1, 2, 3}}, TVector{4, 3, 2}, 3},
    {"sub", {{1, 2}, {3}}, std::nullopt, 2}, // (bounds)
    {"mul", {{1, 2}, {3}}, TVector{3, 6}, 2},
    {"mul", {{3}, {1, 2}}, std::nullopt, 1},
    {"div", {{2, 4}, {2}}, TVector{1, 2}, 2},
    {"div", {{2}, {2}, {2}}, std::nullopt, 1},
    {"unm", {{1, -2}}, TVector{-1, 2}, 2},
    {"unm", {{1}, {2}}, std::nullopt, 1},
    {"lt", {{1}, {2}}, TVector{1}, 1},
    {"lt", {{2}, {2}}, TVector{0}, 1},
    {"lt", {{kNaN}, {2}}, TVector{0}, 1},
    {"lt", {{1, 1}, {2}}, std::nullopt, 1},
    {"fLess", {{1}, {2}}, TVector{1}, 1},
    {"le", {{2}, {2}}, TVector{1}, 1},
    {"fLessEqual", {{3}, {2}}, TVector{0}, 1},
    {"le", {{2}}, std::nullopt, 1},
    {"fDistance", {{0, 0}, {3, 4}}, TVector{5}, 1},
    {"fDistance", {{0, 0, 0}, {3, 4}}, std::nullopt, 1}, // (bounds)
    {"f2dRotation", {{0}}, TVector{1, 0}, 2},
    {"f2dRotation", {{0, 0}}, std::nullopt, 2},
    {"f2dRotation", {}, std::nullopt, 2},
    {"fTimeScale", {{10, 20}}, TVector{5, 10}, 2}, // elapsed 500 ms
    {"fTimeScale", {}, std::nullopt, 0},
    {"fAge", {}, TVector{500}, 1},
    {"fAge", {{1}}, std::nullopt, 1},
    {"fExpire", {{0}}, TVector{0}, 1},
    {"fExpire", {{1, 1}}, std::nullopt, 1},
    {"fAlpha", {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f}}, TVector{0.1f, 0.2f, 0.3f, 0.5f}, 4},
    {"fAlpha", {{0.1f, 0.2f}, {0.5f}}, std::nullopt, 4},
    {"fAlpha", {{0.1f, 0.2f, 0.3f}}, std::nullopt, 4}, // (bounds)
    {"fRange", {{2, 3}, {2, 3}}, TVector{2, 3}, 2},
    {"fRange", {{2}, {2, 3}}, std::nullopt, 1},
    {"fPick", {{7, 8}, {7, 8}}, TVector{7, 8}, 2},
    {"fPick", {}, std::nullopt, 0}, // (bounds)
    {"f2dRadius", {{0}}, TVector{0, 0}, 2},
    {"f2dRadius", {{0}, {5, 5}}, TVector{0, 0}, 2},
    {"f2dRadius", {{0}, {5}}, std::nullopt, 2},
    {"f2dRadius", {}, std::nullopt, 2}, // (bounds)
    {"fDebug", {{1, 2}}, TVector{}, 0},
    {"fFade", {{0}, {3, 4}}, TVector{3, 4}, 2},
    {"fFade", {{0}}, std::nullopt, 0},                      // (bounds)
    {"fFade", {{0.5f}, {0, 0}, {1}, {1}}, std::nullopt, 2}, // (bounds)
    {"fOpenCycle", {{1}, {2}, {3}}, TVector{1}, 1},
    {"fOpenCycle", {{1}, {2, 2}, {3}}, std::nullopt, 1},
    {"fClosedCycle", {{1}, {2}}, std::nullopt, 1},
    {"vindex", {{4, 5, 6}, {2}}, TVector{5}, 1},
    {"vindex", {{4, 5, 6}, {4}}, std::nullopt, 1},
    {"vindex", {{4, 5, 6}, {0}}, std::nullopt, 1},
};

TEST_F(ParticleTest, EveryNodeTakesItsShapesAndRefusesTheOthers)
{
    // The random nodes fRange, fPick and f2dRadius draw from this generator; it is released when
    // the table is done.
    AcquireParticleGenerator();
    for (const TNodeCase& c : kNodeCases) {
        SCOPED_TRACE(::testing::Message() << c.name << " with " << c.operands.size() << " operands");
        auto node = MakeNode(c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ResultSizeFor(*node, c.operands), c.resultSize);
        // Elapsed 500 ms: fTimeScale scales {10, 20} by 500 / 1000 to {5, 10}, and fAge answers
        // 500.
        const TOutcome outcome = Evaluate(*node, c.operands, nullptr, 500);
        EXPECT_EQ(outcome.accepted, c.result.has_value());
        if (c.result) {
            // value_or lets an accepted node that pushed nothing, as fDebug does, match an empty
            // expected result.
            EXPECT_EQ(outcome.result.value_or(TVector{}), *c.result);
        } else {
            // A refused node must leave no result entry.
            EXPECT_FALSE(outcome.result.has_value());
        }
    }
    ReleaseParticleGenerator();
}

// Nodes that read or write the particle record, on a record of 10 floats
// holding 0, 10, 20, ... 90.
struct TRecordCase {
    const char* name;
    std::vector<TVector> operands;
    std::optional<TVector> result;
    // Record float that changed and its new value (-1: none).
    int written;
    // Only meaningful when written is not -1.
    float value;
};

// From the cases: assign writes its two floats from record float b, so b = 8 writes floats 8 and 9
// and b = 9 is refused; index reads float a + b - 1, so {2}, {3} reads float 4 (40); newindex
// writes float a + b - 1, so {1}, {2} writes float 2.
const TRecordCase kRecordCases[] = {
    {"assign", {{5, 6}, {2}, {2}}, TVector{}, 2, 5},
    {"assign", {{5, 6}, {8}, {2}}, TVector{}, 8, 5},
    {"assign", {{5, 6}, {-1}, {2}}, std::nullopt, -1, 0},
    {"assign", {{5, 6}, {9}, {2}}, std::nullopt, -1, 0}, // past the record
    {"assign", {{5, 6}, {2}}, std::nullopt, -1, 0},
    {"index", {{0}, {3}}, TVector{20}, -1, 0},
    {"index", {{2}, {3}}, TVector{40}, -1, 0}, // on into the next member
    {"index", {{0}, {11}}, std::nullopt, -1, 0},
    {"index", {{0}, {0}}, std::nullopt, -1, 0}, // before the record
    {"index", {{0, 0}, {1}}, std::nullopt, -1, 0},
    {"newindex", {{1}, {2}, {9}}, TVector{9}, 2, 9},
    {"newindex", {{1}, {0}, {9}}, std::nullopt, -1, 0},  // index not positive
    {"newindex", {{1}, {10}, {9}}, std::nullopt, -1, 0}, // past the record
    {"newindex", {{-1}, {1}, {9}}, std::nullopt, -1, 0},
    {"newindex", {{1}, {1, 1}, {9}}, std::nullopt, -1, 0},
};

TEST_F(ParticleTest, RecordNodesStayInsideTheRecord)
{
    for (const TRecordCase& c : kRecordCases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.operands[0][0] << ", " << c.operands[1][0]);
        // A fresh record each case, so that no write carries into the next case.
        TVector record = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        const TVector before = record;
        auto node = MakeNode(c.name);
        const TOutcome outcome = Evaluate(*node, c.operands, &record);
        EXPECT_EQ(outcome.accepted, c.result.has_value());
        if (c.result) {
            EXPECT_EQ(outcome.result.value_or(TVector{}), *c.result);
        }
        TVector expected = before;
        if (c.written >= 0) {
            expected[size_t(c.written)] = c.value;
            if (std::string(c.name) == "assign")
                expected[size_t(c.written) + 1] = 6;
        }
        EXPECT_EQ(record, expected);
    }
    // The index refusals at 11 and at 0 each log their index.
    EXPECT_TRUE(files.Logged("Out of range parameter index [11]"));
    EXPECT_TRUE(files.Logged("Out of range parameter index [0]"));
}

TEST_F(ParticleTest, MemberReadsAndConstantsPushTheirValues)
{
    TVector record = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Reads two floats from record float 8, giving 80 and 90; starting at 9 would need float 10 of
    // a 10-float record and is refused.
    FGetParticleParam member(8, 2);
    EXPECT_EQ(Evaluate(member, {}, &record).result, TVector({80, 90}));
    FGetParticleParam past(9, 2);
    EXPECT_FALSE(Evaluate(past, {}, &record).accepted);
    FPush<TVec3> constant(TVec3(1, 2, 3));
    EXPECT_EQ(Evaluate(constant, {}).result, TVector({1, 2, 3}));
    EXPECT_EQ(constant.ResultSize(0, nullptr), 3);
    TEmitterLocus locus;
    // With no particle system in the cursor the locus answers (400, 300) whatever its operands,
    // and the up answers (0, -1).
    EXPECT_EQ(Evaluate(locus, {{1}, {2}, {3}}).result, TVector({400, 300}));
    TEmitterUp up;
    EXPECT_EQ(Evaluate(up, {}).result, TVector({0, -1}));
}

TEST_F(ParticleTest, ExpiryKillsOnAnyNonZeroValue)
{
    auto expire = MakeNode("fExpire");
    // Any value other than 0 ends the particle, NaN included, since only an exact 0 keeps it
    // alive.
    EXPECT_FALSE(Evaluate(*expire, {{1}}).alive);
    EXPECT_FALSE(Evaluate(*expire, {{kNaN}}).alive);
    EXPECT_TRUE(Evaluate(*expire, {{0}}).alive);
}

TEST_F(ParticleTest, FadeWalksItsKeysAndHoldsTheLast)
{
    struct Case {
        float t;
        TVector keys; // w0, d1, w1, ...
        float expected;
    };
    // Keys are w0, then pairs of duration and value: at t = 1.5 with {0, 1, 10, 1, 0}, the second
    // segment from 10 to 0 is half done, giving 5; at t = 0.25 with {4, 0, 8, 1, 0}, the
    // zero-length first segment jumps to 8 and a quarter of the way to 0 gives 6; t before 0 holds
    // w0, and t past the last key holds the last value.
    const Case cases[] = {
        {0, {0, 1, 10}, 0},          {0.5f, {0, 1, 10}, 5},
        {1, {0, 1, 10}, 10},         {7, {0, 1, 10}, 10},
        {-1, {0, 1, 10}, 0},         {1, {0, 1, 10, 1, 0}, 10},
        {1.5f, {0, 1, 10, 1, 0}, 5}, {3, {0, 1, 10, 1, 0}, 0},
        {0.25f, {4, 0, 8, 1, 0}, 6}, {9, {2}, 2},
        {0.5f, {0, 1, 10, 1}, 5}, // a trailing duration without a value is no key
    };
    auto fade = MakeNode("fFade");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        std::vector<TVector> operands = {{c.t}};
        for (float key : c.keys)
            operands.push_back({key});
        EXPECT_EQ(Evaluate(*fade, operands).result, TVector({c.expected}));
    }
    // A NaN time gives a NaN value rather than one of the keys.
    EXPECT_TRUE(std::isnan(Evaluate(*fade, {{kNaN}, {0}, {1}, {10}}).result.value().at(0)));
    // Vectors fade per component.
    EXPECT_EQ(Evaluate(*fade, {{0.5f}, {0, 10}, {1}, {10, 0}}).result, TVector({5, 5}));
}

TEST_F(ParticleTest, CyclesStepAcrossEvaluationsAndStartAgain)
{
    auto open = MakeNode("fOpenCycle");
    auto closed = MakeNode("fClosedCycle");
    TVector openValues, closedValues;
    for (int i = 0; i < 5; ++i) {
        openValues.push_back(Evaluate(*open, {{0}, {10}, {4}}).result.value().at(0));
        closedValues.push_back(Evaluate(*closed, {{0}, {10}, {3}}).result.value().at(0));
    }
    // With a = 0, b = 10 and 4 steps the open cycle moves by (b - a) / 4 and wraps before reaching
    // b; with 3 steps the closed cycle moves by (b - a) / 2, so it reaches b and then wraps.
    EXPECT_EQ(openValues, TVector({0, 2.5f, 5, 7.5f, 0}));
    EXPECT_EQ(closedValues, TVector({0, 5, 10, 0, 5}));
    // The counter belongs to the node: a second node starts at its own a.
    EXPECT_EQ(Evaluate(*MakeNode("fOpenCycle"), {{3}, {10}, {4}}).result, TVector({3}));
}

TEST_F(ParticleTest, RandomNodesStayInTheirRanges)
{
    AcquireParticleGenerator();
    // A fixed seed makes the 200 draws the same on every run.
    GetParticleGenerator()->SeedWord(7);
    auto range = MakeNode("fRange");
    auto radius = MakeNode("f2dRadius");
    auto pick = MakeNode("fPick");
    bool picked[2] = {false, false};
    for (int i = 0; i < 200; ++i) {
        const TVector r = Evaluate(*range, {{-1, 10}, {1, 20}}).result.value();
        // fRange draws each component from its own range, including the low end and excluding the
        // high one.
        EXPECT_TRUE(r[0] >= -1 && r[0] < 1 && r[1] >= 10 && r[1] < 20);
        const TVector p = Evaluate(*radius, {{3}}).result.value();
        // f2dRadius gives a point at distance 3 from the origin in some direction.
        EXPECT_NEAR(std::hypot(p[0], p[1]), 3.0, 1e-5);
        const TVector k = Evaluate(*pick, {{1}, {2, 2}}).result.value();
        // fPick returns one of its operands whole; the two operands differ in size, so the size
        // shows which one was picked, and both must turn up in 200 draws.
        picked[k.size() - 1] = true;
    }
    EXPECT_TRUE(picked[0] && picked[1]);
    ReleaseParticleGenerator();
    // Once released, no generator is left.
    EXPECT_EQ(GetParticleGenerator(), nullptr);
}

TEST_F(ParticleTest, NodeClassesAnswerTheirIdentity)
{
    for (const TParticleNodeType& type : GetParticleNodeTypes()) {
        auto node = type.factory();
        SCOPED_TRACE(type.name);
        EXPECT_TRUE(node->IsKindOf(TParticleFunction::GetClassId()));
        // Every registered node derives from TParticleFunction and has a class name starting with
        // 'F'.
        EXPECT_EQ(node->GetClassName().CStr()[0], 'F');
    }
    // fLess is the same class as lt, while le is a different class.
    EXPECT_TRUE(MakeNode("fLess")->IsKindOf(FLt::GetClassId()));
    EXPECT_FALSE(MakeNode("le")->IsKindOf(FLt::GetClassId()));
    // Nodes the compiler makes have no identity of their own.
    FPush<float> constant(1);
    EXPECT_EQ(constant.GetClassName(), TString("TParticleFunction"));
    TEmitterLocus locus;
    EXPECT_EQ(locus.GetClassName(), TString("TEmitterLocus"));
    EXPECT_TRUE(locus.IsKindOf(TEmitterLocus::GetClassId()));
    EXPECT_FALSE(locus.IsKindOf(TEmitterUp::GetClassId()));
}

} // namespace
} // namespace hmtest
