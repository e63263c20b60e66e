/*
 * Tests of the Lua-scripted particle system, each of which builds a system from script text or a
 * file and then checks what the script produced. Scripts declare members with Allocate, set a
 * capacity with SetNumParticles, and attach Init and Anim statements, which CompileParam turns
 * into postfix node streams. The tests check those streams through Describe, run them with
 * CreateParticles, RunAnimStream and Update, and read back particle floats, Lua globals and the
 * shared log. Further cases cover statements refused at compile time, library helpers, file and
 * memory loading, textures, random draws and the mode where many systems share one Lua state.
 */
#include "core/graphics/particles/2dparticlerenderer.h"
#include "core/graphics/particles/nodes/emitternodes.h"
#include "core/graphics/particles/nodes/valuenodes.h"
#include "core/graphics/textures/texture.h"
#include "core/script/lua/src/state.h"

#include "particletestsupport.h"
#include "tests/core/script/hostilescripts.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace hmtest {
namespace {

// The compiled shape of a stream: constants as "push<n>", members as
// "member(base,count)", other nodes by class name.
std::string Describe(const std::vector<TParticleInstruction>& stream)
{
    // Builds a space-separated token string, so a whole stream can be compared with one expected
    // literal.
    std::string text;
    for (const TParticleInstruction& instruction : stream) {
        TParticleFunction* node = instruction.node.get();
        if (!text.empty())
            text += " ";
        // The member test comes first, then the four FPush instantiations; an FPush of any other
        // type falls through and prints its class name instead of "push<n>".
        if (auto* member = dynamic_cast<FGetParticleParam*>(node))
            text += "member(" + std::to_string(member->GetBase()) + "," + std::to_string(member->GetCount()) +
                    ")";
        else if (dynamic_cast<FPush<float>*>(node) || dynamic_cast<FPush<TVec2>*>(node) ||
                 dynamic_cast<FPush<TVec3>*>(node) || dynamic_cast<FPush<TVec4>*>(node))
            text += "push" + std::to_string(node->ResultSize(0, nullptr));
        else
            text += node->GetClassName().CStr();
    }
    return text;
}

TEST_F(ParticleTest, CreateParticlesCarriesFractionsAndStopsWhenFull)
{
    // A NaN request must make nothing and leave the accumulator at 0, so the following request of
    // 1 still makes exactly one particle.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int capacity; // -1: no SetNumParticles
        std::vector<float> calls;
        std::vector<int> live;
        float accumulator;
    };
    // Case three: capacity 2 and a request of 5 leave 2 live and 2 in the accumulator. Case four:
    // with no SetNumParticles, nothing is made and nothing is carried.
    const Case cases[] = {
        {10, {2.5f, 0.5f}, {3, 3}, 0},
        {10, {0.5f, 0.5f, 0.5f}, {1, 1, 2}, -0.5f},
        {2, {5}, {2}, 2},
        {-1, {3}, {0}, 0},
        {10, {kNaN, 1}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // An empty script leaves the system with no capacity at all.
        auto system = MakeSystem(c.capacity < 0 ? "" : "SetNumParticles(" + std::to_string(c.capacity) + ")");
        for (size_t i = 0; i < c.calls.size(); ++i) {
            system->CreateParticles(c.calls[i]);
            EXPECT_EQ(system->GetParticleCount(), c.live[i]);
        }
        EXPECT_FLOAT_EQ(system->GetSpawnAccumulator(), c.accumulator);
    }
    // The script function is the same operation.
    auto scripted = MakeSystem("SetNumParticles(4) CreateParticles(2.5) gCount = GetParticleCount()");
    // 2.5 against a capacity of 4 makes 3, as the C++ call does.
    EXPECT_EQ(Global(*scripted, "gCount"), 3);
}

// Each record starts with the renderer's 10 floats (position 0-1, up 2-3, scale 4, colour 5-8,
// frame 9, the layout given by the renderer's init script). Script-allocated members follow them.
TEST_F(ParticleTest, NewParticlesTakeTheRendererDefaultsThenTheInitStream)
{
    auto system = MakeSystem(R"(
        pLife = Allocate(1)
        SetNumParticles(3)
        pLife:Init(7)
        pScale:Init(pLife * 2)
    )");
    system->CreateParticles(1);
    // pLife lands at float 10 with 7, and scale is 14 = 7 * 2, so pLife:Init ran before
    // pScale:Init read it; the remaining floats keep the renderer defaults.
    EXPECT_EQ(Particle(*system, 0, 0, 11), std::vector<float>({0, 0, 0, -1, 14, 1, 1, 1, 1, 0, 7}));
    EXPECT_EQ(system->GetFloatsPerParticle(), 11);
}

TEST_F(ParticleTest, CompileParamCompilesValuesIntoPostfixNodes)
{
    struct Case {
        const char* value;
        const char* result; // "nil": no value
        const char* stream;
    };
    // The result column is the value's component count as returned to the script; the stream
    // column is what AccumulateAnimStream appended. Strings, nil and booleans give 0 and compile
    // to nothing. Named parameters such as dSpot use negative bases. pPosition[2] compiles its
    // operands as constants plus FIndex rather than a member. fGreater swaps its operands into
    // FLt.
    const Case cases[] = {
        {"3", "1", "push1"},
        {"pColor", "4", "member(5,4)"},
        {"dSpot", "2", "member(-1,2)"},
        {"Vec3(1, 2, 3)", "3", "push3"},
        {"{1, 2}", "2", "push2"},
        {"{1, 2, 3, 4}", "4", "push4"},
        {"Value(5)", "nil", ""},
        {"{1, 2, 3, 4, 5}", "nil", ""},
        {"{}", "nil", ""},
        {"{cmd = '', 1, 2}", "2", "push1 push1 FVec"},
        {"{pPosition, 3}", "2", "member(0,2) push1 FVec"},
        {"'text'", "0", ""},
        {"nil", "0", ""},
        {"true", "0", ""},
        {"pPosition + Vec2(1, 1)", "2", "member(0,2) push2 FAdd"},
        {"pColor * fRange(0, 1)", "4", "member(5,4) push1 push1 FRange FMul"},
        {"pPosition[2]", "1", "push1 push1 FIndex"},
        {"fFade(pScale, Vec2(0, 0), 1, Vec2(4, 4))", "2", "member(4,1) push2 push1 push2 FFade"},
        {"fGreater(pScale, 2)", "1", "push1 member(4,1) FLt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A fresh system per case keeps each case's anim stream separate from the others.
        auto system = std::make_unique<TLuaParticleSystem>();
        TEmitterLocus spot;
        // Registered before the script runs, so dSpot exists as a global when CompileParam sees
        // it.
        system->AddNamedParameter("dSpot", &spot);
        system->LoadText(TString::Format("gResult = CompileParam(%s) AccumulateAnimStream()", c.value));
        const std::string type = GlobalType(*system, "gResult");
        // A nil result can't go through Global, which would read it as 0, so it is compared by
        // type instead.
        EXPECT_EQ(type == "nil" ? "nil" : std::to_string(int(Global(*system, "gResult"))), c.result);
        EXPECT_EQ(Describe(system->GetAnimStream()), c.stream);
    }
}

TEST_F(ParticleTest, AnUnknownNodeTypeIsReportedAndItsStatementDropped)
{
    // The unknown node makes CompileParam fail, and the failure also takes the operands already
    // compiled for it; only pScale:Anim(2) reaches the stream.
    auto system = MakeSystem(R"(
        gResult = CompileParam(CreateValue("fBogus", {pPosition, 1}))
        AccumulateAnimStream()
        pScale:Anim(2)
    )");
    EXPECT_TRUE(files.Logged("Lua error: Type not found: fBogus"));
    EXPECT_TRUE(files.Logged("statement refused: unknown node type fBogus"));
    EXPECT_EQ(Global(*system, "gResult"), 0);
    // The operands went with their node; the next statement stands alone.
    EXPECT_EQ(Describe(system->GetAnimStream()), "push1 push1 push1 FAssign");
    // The name is a value handed to _ALERT, never script text.
    auto quoted = MakeSystem("CompileParam(CreateValue(\"x');gHacked=1;--\", {})) AccumulateAnimStream()");
    EXPECT_EQ(GlobalType(*quoted, "gHacked"), "nil");
}

// Update takes milliseconds: five calls of 12 give the script 0.06 seconds, and fTimeScale scales
// each step by 12 / 1000. A particle expires once its age passes 0.05, that is on its fifth pass
// (5 * 0.012 = 0.06).
TEST_F(ParticleTest, AnEffectMovesItsParticlesByTheExpectedArithmetic)
{
    auto system = MakeSystem(R"(
        pVelocity = Allocate(2)
        pAge = Allocate(1)
        SetNumParticles(4)
        pPosition:Init(Vec2(100, 50))
        pVelocity:Init(Vec2(10, -20))
        pPosition:Anim(pPosition + fTimeScale(pVelocity))
        pAge:Anim(pAge + fTimeScale(1))
        Anim(fExpire(fLess(0.05, pAge)))
        gSeconds = 0
        function Update(seconds)
          gSeconds = gSeconds + seconds
          CreateParticles(1)
        end
    )");
    for (int i = 0; i < 5; ++i)
        system->Update(12);
    EXPECT_DOUBLE_EQ(Global(*system, "gSeconds"), 0.06);
    // Four were made (the fifth found no room); the first died on its
    // fifth pass, at 60 ms of age.
    ASSERT_EQ(system->GetParticleCount(), 3);
    // The three survivors were made in updates 2, 3 and 4, so they had 4, 3 and 2 anim passes. The
    // update-5 spawn ran before the anim pass that freed a slot.
    const int passes[] = {4, 3, 2};
    for (int i = 0; i < 3; ++i) {
        float x = 100, y = 50, age = 0;
        for (int p = 0; p < passes[i]; ++p) {
            // The expected values use the same float operations in the same order, so exact
            // equality holds despite rounding.
            x += 10.0f * 12.0f / 1000.0f;
            y += -20.0f * 12.0f / 1000.0f;
            age += 1.0f * 12.0f / 1000.0f;
        }
        EXPECT_EQ(Particle(*system, i, 0, 2), std::vector<float>({x, y}));
        // pAge sits at float 12, after the 10 renderer floats and the two of pVelocity.
        EXPECT_EQ(Particle(*system, i, 12, 1), std::vector<float>({age}));
    }
}

TEST_F(ParticleTest, NegationTakesOneOperandAndTheStreamGoesOn)
{
    auto system = MakeSystem(R"(
        pVelocity = Allocate(2)
        SetNumParticles(2)
        pVelocity:Init(-Vec2(3, 4))
        pPosition:Init(-pVelocity)
        pScale:Init(5)
    )");
    // FUnm follows a single push2 or member, so negation consumes one operand. Every statement
    // ends in its own FAssign, so the stream carries on past each negation.
    EXPECT_EQ(
        Describe(system->GetInitStream()),
        "push2 FUnm push1 push1 FAssign member(10,2) FUnm push1 push1 FAssign push1 push1 push1 FAssign");
    system->CreateParticles(1);
    EXPECT_EQ(Particle(*system, 0, 10, 2), std::vector<float>({-3, -4}));
    // pPosition reads pVelocity after its Init in the same stream, so -(-3, -4) gives (3, 4).
    EXPECT_EQ(Particle(*system, 0, 0, 2), std::vector<float>({3, 4}));
    EXPECT_EQ(Particle(*system, 0, 4, 1), std::vector<float>({5}));
}

TEST_F(ParticleTest, ABareInitStatementRunsWithTheAnimStream)
{
    // Effects are tuned to this: the global Init declares an anim
    // statement, unlike member:Init.
    auto system = MakeSystem(R"(
        SetNumParticles(2)
        Init(fExpire(1))
    )");
    // Nothing reaches the init stream; the expire node is in the anim stream, so one anim pass
    // kills the new particle.
    EXPECT_TRUE(system->GetInitStream().empty());
    EXPECT_EQ(Describe(system->GetAnimStream()), "push1 FExpire");
    system->CreateParticles(1);
    EXPECT_EQ(system->GetParticleCount(), 1);
    system->RunAnimStream(12);
    EXPECT_EQ(system->GetParticleCount(), 0);
}

TEST_F(ParticleTest, TheLibraryRateAndTimeoutFunctions)
{
    // rate(100, 15) asks for 100 per second over 15 ms, i.e. 1.5 per call; the outputs 1 2 1 2
    // keep the half across calls. Zero and negative rates give 0, and the next call of 100 still
    // gives just 1, so they left no debt.
    auto system = MakeSystem(R"(
        local rate = NewParticleGenerator()
        gSame = rate == ParticlesPerSecond
        gRates = ""
        for i = 1, 4 do gRates = gRates .. rate(100, 15) .. " " end
        -- No rate makes nothing and spoils nothing.
        local idle = NewParticleGenerator()
        gIdle = idle(0, 15) .. " " .. idle(-5, 15) .. " " .. idle(100, 15)
        local timeout = NewTimeout(0.5)
        gTimeouts = ""
        for i = 1, 5 do gTimeouts = gTimeouts .. tostring(timeout(0.2)) .. " " end
    )");
    // The helper reads globals with rawget, so metatables on the globals table play no part.
    // lua_tostring turns numbers into text and yields null for anything else, which shows as
    // "<nil>".
    lua_State* L = system->GetState();
    auto text = [L](const char* name) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(text("gRates"), "1 2 1 2 ");
    EXPECT_EQ(text("gIdle"), "0 0 1");
    EXPECT_EQ(text("gTimeouts"), "false false false true true ");
    EXPECT_EQ(GlobalType(*system, "gSame"), "boolean");
    // The comma expression pushes the global and hands lua_toboolean the top index -1; the pop
    // afterwards removes that value.
    EXPECT_EQ(lua_toboolean(L, (lua_pushstring(L, "gSame"), lua_rawget(L, LUA_GLOBALSINDEX), -1)), 1);
    lua_pop(L, 1);
}

TEST_F(ParticleTest, LibraryHelpersBuildWhatTheyName)
{
    // SetUpGravity is called before SetNumParticles and adds a 2-float member at 10 plus an anim
    // statement that adds its time-scaled value to that member.
    auto system = MakeSystem(R"(
        SetBlendMode(kBlendAdditiveAlpha)
        SetUpGravity(100)
        SetNumParticles(2)
        gBlend = kBlendMultiplicative
        local r, g, b, a = GUI_ColorPick(1, 2, 3, 4)
        gPick = r + g + b + a + GUI_Slider(10)
    )");
    // kBlendAdditiveAlpha reaches the renderer as mode 2, and the multiplicative constant is 4.
    EXPECT_EQ(static_cast<T2dParticleRenderer*>(system->GetRenderer())->GetBlendMode(), 2);
    EXPECT_EQ(Global(*system, "gBlend"), 4);
    // GUI_ColorPick hands back its four arguments and GUI_Slider hands back its own, so 1 + 2 + 3
    // + 4 + 10 = 20.
    EXPECT_EQ(Global(*system, "gPick"), 20);
    EXPECT_EQ(Describe(system->GetAnimStream()), "member(10,2) push2 FTimeScale FAdd push1 push1 FAssign");
    system->CreateParticles(1);
    system->RunAnimStream(500);
    // 500 ms at an up-gravity of 100 gives 100 * 0.5 = 50 on the second float of the member.
    EXPECT_EQ(Particle(*system, 0, 10, 2), std::vector<float>({0, 50}));
}

TEST_F(ParticleTest, MembersStayInsideTheRecord)
{
    // With the renderer's 10 floats, Allocate(200) fills a 210-float record, so a further 60 is
    // refused and Allocate(0) returns nil.
    auto system = MakeSystem(R"(
        gWide = Allocate(200)
        gTooWide = Allocate(60)
        gNothing = Allocate(0)
        SetNumParticles(2)
        pLate = Allocate(4)
        pLate:Init(Color(1, 2, 3, 4))
        pScale:Init(3)
    )");
    EXPECT_EQ(GlobalType(*system, "gWide"), "userdata");
    EXPECT_EQ(GlobalType(*system, "gTooWide"), "nil");
    EXPECT_EQ(GlobalType(*system, "gNothing"), "nil");
    EXPECT_TRUE(files.Logged("Allocate(60) refused"));
    EXPECT_TRUE(files.Logged("Allocate(4) after SetNumParticles"));
    // The late member lies past the 210-float record: its assignment is
    // refused, which ends the stream for the particle.
    system->CreateParticles(2);
    // The second particle keeps every default, scale included, so pScale:Init(3) after the refused
    // assignment never ran.
    EXPECT_EQ(Particle(*system, 1, 0, 10), std::vector<float>({0, 0, 0, -1, 1, 1, 1, 1, 1, 0}));
    // A wide member is no value, so a statement using one is dropped.
    auto wide = MakeSystem("pWide = Allocate(5) SetNumParticles(1) pScale:Init(pWide)");
    EXPECT_TRUE(files.Logged("statement refused: a member of 5 floats used as a value"));
    EXPECT_TRUE(wide->GetInitStream().empty());
}

TEST_F(ParticleTest, StatementsThatWouldOverflowTheScratchStackAreRefused)
{
    // Three hundred operands exceed what one node may take, so the whole statement is dropped and
    // the anim stream stays empty.
    auto wide = MakeSystem("local t = {} for i = 1, 300 do t[i] = 1 end Anim(CreateValue('fDebug', t))");
    EXPECT_TRUE(files.Logged("statement refused: fDebug with 300 operands"));
    EXPECT_TRUE(wide->GetAnimStream().empty());

    // Each bare statement leaves its result on the stack for the rest of
    // the stream: the 256th would be pushed past the last entry.
    auto deep = MakeSystem("SetNumParticles(1) for i = 1, 256 do Anim(fExpire(0)) end");
    EXPECT_TRUE(files.Logged("statement refused: the stream would need more than 255 stack entries"));
    // Each Anim(fExpire(0)) compiles to two nodes, so 255 kept statements make 510 nodes.
    EXPECT_EQ(deep->GetAnimStream().size(), 255u * 2);
    deep->CreateParticles(1);
    deep->RunAnimStream(12);
    // fExpire(0) never kills, so the one particle survives the 255 kept statements.
    EXPECT_EQ(deep->GetParticleCount(), 1);
}

TEST_F(ParticleTest, ANodeWhoseOperandsAreNotAllOnTheStackIsRefused)
{
    // Strings compile to nothing, so the node finds fewer values than it
    // has operands: it used to run on whatever entries lay past the ones in
    // use (another node's operands, or past the scratch stack).
    struct Case {
        const char* before; // statements that stand
        const char* refused;
        const char* log;
    };
    // Each refused statement follows the same prefix in a second system, so equal Describe output
    // shows the statement left no nodes behind. A live count of 2 after an anim pass shows nothing
    // stray ran.
    const Case cases[] = {
        {"", "pScale:Init(fRange('a', 'b'))", "a node of 2 operands with 0 values before it"},
        {"Anim(fExpire(0))", "Anim(fRange('a', 'b'))", "a node of 2 operands with 1 values before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const std::string prefix = std::string("SetNumParticles(2) ") + c.before;
        auto expected = MakeSystem(prefix);
        auto system = MakeSystem(prefix + " " + c.refused);
        EXPECT_TRUE(files.Logged(std::string("statement refused: ") + c.log));
        EXPECT_EQ(Describe(system->GetInitStream()), Describe(expected->GetInitStream()));
        EXPECT_EQ(Describe(system->GetAnimStream()), Describe(expected->GetAnimStream()));
        system->CreateParticles(2);
        system->RunAnimStream(12);
        EXPECT_EQ(system->GetParticleCount(), 2);
    }
}

TEST_F(ParticleTest, DebugStatementsReportAtMostOnceASecondPerSystem)
{
    // All ten particles run the debug node in each update, yet only one report appears until the
    // fake clock moves a full second.
    auto system = MakeSystem(R"(
        SetNumParticles(10)
        Anim(fDebug(pScale, Vec2(1, 2)))
        function Update() CreateParticles(10) end
    )");
    for (int i = 0; i < 3; ++i)
        system->Update(12);
    // Each operand prints in %f form inside parentheses: scale 1 first, then the Vec2.
    EXPECT_EQ(CountLogged("Particle Values: (1.000000) (1.000000,2.000000) "), 1);
    mClock.Advance(1000);
    system->Update(12);
    EXPECT_EQ(CountLogged("Particle Values: "), 2);
}

TEST_F(ParticleTest, NamedParametersAreReadWhenUsed)
{
    auto system = std::make_unique<TLuaParticleSystem>();
    TEmitterLocus locus;
    TEmitterUp up;
    // Each registration returns the next negative base, and that base is what CompileParam uses
    // for the parameter in member(base, count).
    EXPECT_EQ(system->AddNamedParameter("dLocus", &locus), -1);
    EXPECT_EQ(system->AddNamedParameter("dUp", &up), -2);
    EXPECT_EQ(locus.GetName(), TString("dLocus"));
    system->LoadText(R"(
        gBase, gCount = GetParticleMemberParts(dUp)
        SetNumParticles(4)
        pPosition:Init(dLocus + Vec2(1, 1))
        pScale:Init(dLocus[2])
        pFrame:Init(dUp[3])
        pColor:Init(Color(0, 0, 0, 0))
    )");
    // dUp comes back as base -2 with 2 components.
    EXPECT_EQ(Global(*system, "gBase"), -2);
    EXPECT_EQ(Global(*system, "gCount"), 2);
    // The locus value is read at spawn time: the first particle gets (20, 30) + (1, 1) and scale
    // 30, the second (-4, 8) + (1, 1) and scale 8. Indexing is 1-based, so [2] is y.
    locus.SetValue(TVec2(20, 30));
    system->CreateParticles(1);
    locus.SetValue(TVec2(-4, 8));
    system->CreateParticles(1);
    EXPECT_EQ(Particle(*system, 0, 0, 5), std::vector<float>({21, 31, 0, -1, 30}));
    EXPECT_EQ(Particle(*system, 1, 0, 5), std::vector<float>({-3, 9, 0, -1, 8}));
    // dUp has two components: the third is reported and ends the stream
    // before the colour.
    EXPECT_TRUE(files.Logged("Out of range parameter index [3] when indexing dUp"));
    EXPECT_EQ(Particle(*system, 0, 5, 4), std::vector<float>({1, 1, 1, 1}));
}

TEST_F(ParticleTest, LoadRunsFilesThroughTheirCompiledChunkAndTextAsItIs)
{
    // Wide strings survive the dump the file is run from.
    static const std::string kScript = "gWide = L\"F\\x263A\" .. L\"x\" gFolder = 'fx' SetNumParticles(3)";
    RegisterMemoryFile("fx/wide.lua", kScript.data(), kScript.size());
    TLuaParticleSystem system;
    EXPECT_TRUE(system.Load("fx/wide.lua"));
    lua_State* L = system.GetState();
    lua_pushstring(L, "gWide");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The wide string concatenation yields a three-unit wide string, a type this Lua build
    // provides.
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    const unsigned short* units = lua_towstring(L, -1);
    EXPECT_EQ(std::vector<unsigned short>(units, units + lua_wstrlen(units)),
              std::vector<unsigned short>({'F', 0x263A, 'x'}));
    lua_pop(L, 1);
    EXPECT_EQ(system.GetCollection().GetCapacity(), 3);
    std::shared_ptr<TScriptCode> code = LoadScriptCode("fx/wide.lua", nullptr);
    ASSERT_NE(code, nullptr);
    // The registry's copy of the file starts with the Lua binary-chunk signature byte, so Load ran
    // compiled bytecode rather than source.
    EXPECT_EQ(code->GetCode().CStr()[0], '\x1b'); // a precompiled chunk
    // The same bytes from memory, as a buffer of their length.
    TLuaParticleSystem fromMemory;
    // The size is passed explicitly because the bytecode contains zero bytes.
    EXPECT_TRUE(fromMemory.LoadText(code->GetCode(), code->GetSize()));
    EXPECT_EQ(fromMemory.GetCollection().GetCapacity(), 3);

    // A missing file and a syntax error both make Load return false.
    EXPECT_FALSE(system.Load("fx/missing.lua"));
    static const std::string kBroken = "if then";
    RegisterMemoryFile("fx/broken.lua", kBroken.data(), kBroken.size());
    EXPECT_FALSE(system.Load("fx/broken.lua"));
    EXPECT_TRUE(files.Logged("Lua error: "));
    // A name that isn't a registered file is run as script text.
    EXPECT_TRUE(system.Load("gText = 5"));
    EXPECT_EQ(Global(system, "gText"), 5);
    // A failing script still loads; its error is logged.
    EXPECT_TRUE(system.Load("error('late')"));
    EXPECT_TRUE(files.Logged("late"));
}

TEST_F(ParticleTest, UpdateRunsTheScriptThenTheAnimStreamAndDoneEndsTheEffect)
{
    // One Update makes a particle with scale 1 and then runs the anim stream once, giving 2.
    // Update(30) passes 0.03 seconds, which is over 0.02, so Done is called.
    auto system = MakeSystem(R"(
        SetNumParticles(1)
        pScale:Anim(pScale + 1)
        function Update(seconds)
          CreateParticles(1)
          if seconds > 0.02 then Done() end
        end
    )");
    system->Update(12);
    EXPECT_EQ(Particle(*system, 0, 4, 1), std::vector<float>({2}));
    EXPECT_FALSE(system->IsDone());
    system->Update(30);
    EXPECT_TRUE(system->IsDone());
    // Loading again clears it.
    system->LoadText("");
    EXPECT_FALSE(system->IsDone());
    // Without an Update the anim stream still runs, and nothing is logged.
    system->LoadText("Update = nil");
    system->Update(12);
    EXPECT_EQ(Particle(*system, 0, 4, 1), std::vector<float>({4}));
    EXPECT_FALSE(files.Logged("Lua error"));
}

TEST_F(ParticleTest, AFailingFinalizerInAnUpdateIsLoggedAndTheEffectGoesOn)
{
    auto system = MakeSystem(R"(
        gSteps = 0
        for i = 1, 20 do
          getmetatable(newproxy(true)).__gc = function() error("boom") end
        end
        function Update() gSteps = gSteps + 1 end
    )");
    // The garbage's collection falls due inside the update's own calls into
    // the state, before the script's Update runs.
    lua::G(system->GetState())->GCthreshold = 0;
    system->Update(12);
    EXPECT_EQ(Global(*system, "gSteps"), 1);
    EXPECT_EQ(CountLogged("Lua error: "), 20);
    EXPECT_TRUE(files.Logged("boom"));
    system->Update(12);
    EXPECT_EQ(Global(*system, "gSteps"), 2);
}

// An effect's Update that fails at every step is logged with its own text
// at every step, whatever the script left in _ALERT, and the effect goes on.
TEST_F(ParticleTest, AFailingUpdateIsLoggedAtEveryStepWhateverTheAlert)
{
    // Each alert text is run first and can redefine _ALERT. Level 0 keeps the error message free
    // of position text, so CountLogged can match it exactly.
    for (const THostileAlert& alert : kHostileAlerts) {
        SCOPED_TRACE(alert.name);
        const std::string error = std::string("the effect broke under ") + alert.name;
        auto system = MakeSystem(std::string(alert.text) + " SetNumParticles(1) pScale:Anim(pScale + 1) " +
                                 "function Update() CreateParticles(1) error('" + error + "', 0) end");
        system->Update(12);
        system->Update(12);
        EXPECT_EQ(CountLogged(error), 2);
        // The particle made before the error gets two anim passes, 1 + 2 = 3, so the anim stream
        // ran even though Update failed.
        EXPECT_EQ(Particle(*system, 0, 4, 1), std::vector<float>({3}));
    }
}

TEST_F(ParticleTest, SetTextureLooksTheNameUpAsGivenThenInTheScriptFolder)
{
    // Only fx/spark.png exists for 'spark', so the bare name resolves in the script's folder with
    // .png added; 'glow.png' is found as given at the root.
    files.PutSheet("fx/spark.png", 16, 8, [](int, int) { return 0xFFFFFFFFu; });
    files.PutSheet("glow.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    static const std::string kScript = "SetTexture('spark')";
    RegisterMemoryFile("fx/uses.lua", kScript.data(), kScript.size());
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load("fx/uses.lua"));
    auto* renderer = static_cast<T2dParticleRenderer*>(system.GetRenderer());
    ASSERT_NE(renderer->GetTexture(), nullptr);
    EXPECT_EQ(renderer->GetTextureSize().x, 16);
    EXPECT_EQ(renderer->GetTextureSize().y, 8);
    system.LoadText("SetTexture('glow.png')");
    EXPECT_EQ(renderer->GetTextureSize().x, 4);
    // A miss keeps the texture.
    system.LoadText("SetTexture('nothing')");
    EXPECT_EQ(renderer->GetTextureSize().x, 4);
    // The miss is reported with the folder-qualified name, and the renderer keeps the 4-wide
    // texture.
    EXPECT_TRUE(files.Logged("TLuaParticleSystem: no texture fx/nothing"));
}

TEST_F(ParticleTest, RandomFunctionsDrawFromTheSharedGenerator)
{
    auto system = MakeSystem(R"(
        gLow, gHigh, gFloatOk = 100, -100, true
        for i = 1, 200 do
          local r = RandomRange(-2, 3)
          if r < gLow then gLow = r end
          if r > gHigh then gHigh = r end
          if r ~= math.floor(r) then gFloatOk = false end
          local f = RandomFloat()
          if f < 0 or f >= 1 then gFloatOk = false end
        end
    )");
    EXPECT_EQ(Global(*system, "gLow"), -2);
    EXPECT_EQ(Global(*system, "gHigh"), 3);
    EXPECT_EQ(GlobalType(*system, "gFloatOk"), "boolean");
}

TEST_F(ParticleTest, SharedModeKeepsEachScriptsUpdateUnderItsNumber)
{
    // Turns on the mode where all systems share one Lua state; the setting must be in place before
    // the systems are made.
    SetSetting("lpsonescript", "1");
    auto first = MakeSystem("function Update() gFirst = (gFirst or 0) + 1 end");
    auto second = MakeSystem(
        "SetNumParticles(2) function Update() gSecond = (gSecond or 0) + 1 CreateParticles(1) end");
    const int n0 = first->GetSystemNumber();
    const int n1 = second->GetSystemNumber();
    EXPECT_EQ(n1, n0 + 1);
    ASSERT_EQ(first->GetState(), second->GetState());
    lua_State* L = first->GetState();
    // In this mode each script's Update is stored as a global named with its system number, so
    // both coexist in the shared state.
    const std::string update0 = "Update" + std::to_string(n0);
    const std::string update1 = "Update" + std::to_string(n1);
    EXPECT_EQ(GlobalType(*first, update0.c_str()), "function");
    EXPECT_EQ(GlobalType(*first, update1.c_str()), "function");
    first->Update(12);
    second->Update(12);
    EXPECT_EQ(Global(*first, "gFirst"), 1);
    EXPECT_EQ(Global(*first, "gSecond"), 1);
    // CreateParticles reached the system being updated.
    EXPECT_EQ(second->GetParticleCount(), 1);
    EXPECT_EQ(first->GetParticleCount(), 0);

    // Destroying the first system removes its Update global, and the shared state stays in place
    // for the second.
    first.reset();
    EXPECT_EQ(GlobalType(*second, update0.c_str()), "nil");
    EXPECT_EQ(second->GetState(), L);
    second->Update(12);
    EXPECT_EQ(Global(*second, "gSecond"), 2);
    EXPECT_EQ(second->GetParticleCount(), 2);
}

} // namespace
} // namespace hmtest
