/*
 * Compiles Lua source through the luatest helpers and checks what the parser and code generator
 * emit. It looks at NEWTABLE operands from & size hints, the precedence and opcodes of the bitwise
 * operators, and numbered break and continue, including their targets and the closing of captured
 * locals. It also covers the exact syntax-error messages and limits, wide literals, SETLIST
 * flushing, and the line and local-variable records of a compiled function. Most tests are tables
 * of source and expected result: Listing renders code as text, and CompileError returns the
 * message, or an empty string when compilation succeeds.
 */
#include "tests/core/script/lua/bytecodelisting.h"

#include "core/script/lua/src/object.h"

#include <gtest/gtest.h>

#include <string>

using namespace lua;
using luatest::Compile;
using luatest::CompileError;
using luatest::Listing;

namespace {

// Joins n copies of s with sep between them, e.g. ("1", 3, ",") gives "1,1,1". An n of zero or
// less gives an empty string.
std::string Repeat(const std::string& s, int n, const std::string& sep = "")
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? sep : "") + s;
    return out;
}

// Appends the index to the prefix, counting from 0, e.g. ("k", 3, "=1,") gives "k0=1,k1=1,k2". The
// last item gets no separator, so callers close it themselves.
std::string Numbered(const std::string& prefix, int n, const std::string& sep)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? sep : "") + prefix + std::to_string(i);
    return out;
}

// The NEWTABLE instruction of `return <constructor>`.
Instruction NewTable(const std::string& constructor)
{
    auto f = Compile("return " + constructor);
    // A failed compile is recorded and returns 0, so the other cases of the calling test still
    // run.
    EXPECT_TRUE(f) << constructor;
    if (!f)
        return 0;
    EXPECT_EQ(GetOpcode(f->code[0]), OP_NEWTABLE) << constructor;
    return f->code[0];
}

TEST(LuaParser, SizeHintsGiveTheOperandsOfCountedItems)
{
    // Builds sixteen positional items followed by eight named fields k0 to k7. The hinted
    // constructor is expected to give the same operands: the first hint sets the hash count and
    // the second the array count.
    const std::string sixteen = "{" + Repeat("1", 16, ",") + "," + Numbered("k", 8, "=1,") + "=1}";
    Instruction counted = NewTable(sixteen);
    Instruction hinted = NewTable("{&8 &16}");
    EXPECT_EQ(GetArgB(hinted), GetArgB(counted));
    EXPECT_EQ(GetArgC(hinted), GetArgC(counted));
    // B is stored in a floating-point byte and decoded with fb2int, while C grows with the hash
    // count: 8 named fields give 4, and a hint of 5 gives 3.
    EXPECT_EQ(fb2int(GetArgB(hinted)), 16);
    EXPECT_EQ(GetArgC(hinted), 4);

    struct Case {
        const char* constructor;
        int arraySize; // decoded B
        int hashC;
    } cases[] = {
        {"{}", 0, 0},
        {"{&0}", 0, 0},
        {"{&5}", 0, 3},
        {"{&0 &3}", 3, 0},
        {"{&2 &2; x=1, y=2, z=3, 1, 2, 3}", 3, 2}, // more items than the hints: counts win
        {"{&1.9 &100}", 112, 1},                   // truncated; array size rounded up to the encoding
        {"{&4 &4 [1]=1}", 4, 3},                   // bracketed keys are not counted
    };
    for (const auto& c : cases) {
        Instruction i = NewTable(c.constructor);
        EXPECT_EQ(fb2int(GetArgB(i)), c.arraySize) << c.constructor;
        EXPECT_EQ(GetArgC(i), c.hashC) << c.constructor;
    }
}

// A hint must be a plain numeric literal, not a name, a negative number or a parenthesised
// expression. At most two hints are allowed, and only at the start of the constructor. The "(line
// N)" in the message is the line of the &.
TEST(LuaParser, SizeHintErrors)
{
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"t = {&x}", "test:1: size expected following & (line 1) near `x'"},
        {"t = {\n&-1}", "test:2: size expected following & (line 2) near `-'"},
        {"t = {&(1)}", "test:1: size expected following & (line 1) near `('"},
        {"t = {&1 &2 &3}", "test:1: unexpected symbol near `&'"},
        {"t = {1, &2}", "test:1: unexpected symbol near `&'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.source), c.error) << c.source;
}

TEST(LuaParser, PrecedenceOfBitwiseOperators)
{
    // Each expression must compile exactly like its explicit grouping.
    struct Case {
        const char* expr;
        const char* grouped;
    } cases[] = {
        {"a + b & c", "a + (b & c)"},     {"a << b + 1", "(a << b) + 1"},   {"-a & b", "(-a) & b"},
        {"a ^ b & c", "(a ^ b) & c"},     {"a & b ^ c", "a & (b ^ c)"},     {"a & b | c", "(a & b) | c"},
        {"a .. b & c", "a .. (b & c)"},   {"a == b & c", "a == (b & c)"},   {"a * b >> c", "a * (b >> c)"},
        {"a >> b << c", "(a >> b) << c"}, {"a | b | c", "(a | b) | c"},     {"not a & b", "(not a) & b"},
        {"a ^ b ^ c", "a ^ (b ^ c)"},     {"a and b | c", "a and (b | c)"},
    };
    for (const auto& c : cases) {
        // The cases show that & binds tighter than + and ==, the shifts tighter than * and +, |
        // looser than &, and .. and `and` looser still. ^ binds tighter than & and is right
        // associative. The second check stops two listings of the same error from passing as equal
        // code.
        std::string plain = Listing(std::string("return ") + c.expr);
        EXPECT_EQ(plain, Listing(std::string("return ") + c.grouped)) << c.expr;
        EXPECT_EQ(plain.find("error"), std::string::npos) << plain;
    }
}

TEST(LuaParser, OperatorsMapToTheirOpcodes)
{
    struct Case {
        const char* expr;
        OpCode op;
    } cases[] = {
        {"a & b", OP_BAND}, {"a | b", OP_BOR}, {"a << b", OP_SHL}, {"a >> b", OP_SHR},
        {"a ^ b", OP_POW},  {"a / b", OP_DIV}, {"a - b", OP_SUB},
    };
    for (const auto& c : cases) {
        // With a and b as the first two locals they sit in registers 0 and 1. B 0 and C 1
        // therefore pick out the instruction that applies the operator to both locals.
        auto f = Compile(std::string("local a, b; return ") + c.expr);
        ASSERT_TRUE(f) << c.expr;
        bool found = false;
        for (Instruction i : f->code)
            found |= GetOpcode(i) == c.op && GetArgB(i) == 0 && GetArgC(i) == 1;
        EXPECT_TRUE(found) << c.expr << "\n" << Listing(std::string("local a, b; return ") + c.expr);
    }
    // No folding of infix operators on constants; unary minus of a number folds.
    EXPECT_EQ(Listing("return 5 & 3"), "BAND 0 250 251\nRETURN 0 2 0\nRETURN 0 1 0\n");
    EXPECT_EQ(Listing("return -2"), "LOADK 0 1\nRETURN 0 2 0\nRETURN 0 1 0\n");
}

// A loop number must be an integer from 1 to 100. Both words must end their block. A function body
// hides the enclosing loops. continue is reserved, so it cannot be used as a name.
TEST(LuaParser, LoopNumberErrors)
{
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"break", "test:1: no loop to break near `<eof>'"},
        {"continue", "test:1: no loop to continue near `<eof>'"},
        {"while 1 do break 2 end", "test:1: no loop to break near `end'"},
        {"for i=1,2 do continue 2 end", "test:1: no loop to continue near `end'"},
        {"while 1 do local function f() break end end", "test:1: no loop to break near `end'"},
        {"while 1 do break 1.5 end", "test:1: loop block number must be integer near `end'"},
        {"repeat continue 1.5 until 1", "test:1: loop block number must be integer near `until'"},
        {"while 1 do break 0 end", "test:1: loop block number out of range near `end'"},
        {"while 1 do continue 101 end", "test:1: loop block number out of range near `end'"},
        {"while 1 do break x = 1 end", "test:1: `end' expected near `x'"},
        {"while 1 do\ncontinue\nx = 1 end", "test:3: `end' expected (to close `while' at line 1) near `x'"},
        {"local continue = 1", "test:1: <name> expected near `continue'"},
        {"t.continue = 1", "test:1: <name> expected near `continue'"},
        {"function continue() end", "test:1: <name> expected near `continue'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.source), c.error) << c.source;
    // The deepest accepted numbers.
    EXPECT_EQ(CompileError(Repeat("while 1 do ", 100) + "break 100 continue" + Repeat(" end", 100)),
              "test:1: `end' expected near `continue'");
    EXPECT_EQ(CompileError(Repeat("while 1 do ", 100) + "break 100" + Repeat(" end", 100)), "");
}

// The instruction a continue (the first JMP after `marker = 1`) jumps to.
OpCode ContinueTarget(const std::string& source, int* targetPc = nullptr)
{
    // Finds the SETGLOBAL of `mark = 1`, then the first JMP after it, which is the continue's
    // jump, and follows it with JumpTarget. A failed compile answers OP_MOVE, which no case
    // expects, so the comparison fails too.
    auto f = Compile(source);
    EXPECT_TRUE(f) << source;
    if (!f)
        return OP_MOVE;
    // `mark` is the only global written before the continue.
    int pc = 0;
    while (GetOpcode(f->code[pc]) != OP_SETGLOBAL)
        ++pc;
    while (GetOpcode(f->code[pc]) != OP_JMP)
        ++pc;
    int target = luatest::JumpTarget(*f, pc);
    if (targetPc)
        *targetPc = target;
    return GetOpcode(f->code[target]);
}

TEST(LuaParser, ContinueTargets)
{
    EXPECT_EQ(ContinueTarget("for i = 1, 3 do mark = 1 continue end"), OP_FORLOOP);
    EXPECT_EQ(ContinueTarget("for k in next, t do mark = 1 continue end"), OP_TFORLOOP);
    // while: the start of the moved condition; repeat: the until condition.
    EXPECT_EQ(ContinueTarget("local a; while a < 3 do mark = 1 continue end"), OP_LT);
    EXPECT_EQ(ContinueTarget("local a; repeat mark = 1 continue until a < 3"), OP_LT);
    // Numbered: the outer loop's step.
    EXPECT_EQ(ContinueTarget("for i = 1, 3 do local a; while a do mark = 1 continue 2 end end"), OP_FORLOOP);
    EXPECT_EQ(ContinueTarget("local a; while a do for i = 1, 2 do mark = 1 continue 2 end end"), OP_TEST);
    EXPECT_EQ(ContinueTarget("for i = 1, 3 do if i then do mark = 1 continue end end end"), OP_FORLOOP);
}

TEST(LuaParser, BreakAndContinueCloseCapturedLocals)
{
    // A captured local of the body is closed before the jump, so the next
    // iteration gets a fresh variable.
    struct Case {
        const char* source;
        const char* expected; // the instructions before the jump
    } cases[] = {
        {"while 1 do local x; f = function() return x end; continue end", "CLOSE 0 0 0"},
        {"while 1 do local x; f = function() return x end; break end", "CLOSE 0 0 0"},
        {"for i = 1, 2 do local x; f = function() return x end; continue end", "CLOSE 3 0 0"},
        {"local a; for i = 1, 2 do while 1 do local x; f = function() return x end; continue 2 end end",
         "CLOSE 4 0 0"},
    };
    for (const auto& c : cases) {
        std::string listing = Listing(c.source);
        // The CLOSE must come directly before the JMP, so the variable is closed on the jumping
        // path itself.
        EXPECT_NE(listing.find(std::string(c.expected) + "\nJMP"), std::string::npos) << c.source << "\n"
                                                                                      << listing;
    }
    // Nothing captured: no close before the jump.
    EXPECT_EQ(Listing("while 1 do local x; continue end").find("CLOSE"), std::string::npos);
}

// The limits shown are 200 locals, 100 parameters and 32 upvalues. Nesting depth limits the 300
// parentheses and the 40-term while condition, and the 300-target assignment fails at g250.
TEST(LuaParser, PublishedSyntaxErrors)
{
    struct Case {
        std::string source;
        std::string error;
    } cases[] = {
        {"x = = 1", "test:1: unexpected symbol near `='"},
        {"x = 1 2", "test:1: unexpected symbol near `2'"},
        {"return 1 x", "test:1: <eof> expected near `x'"},
        {"f\n(g)", "test:2: ambiguous syntax (function call x new statement) near `('"},
        {"a:b = 1", "test:1: function arguments expected near `='"},
        {"x, f() = 1", "test:1: syntax error near `='"},
        {"for i do end", "test:1: `=' or `in' expected near `do'"},
        {"function f(a,) end", "test:1: <name> or `...' expected near `)'"},
        {"if x then", "test:1: `end' expected near `<eof>'"},
        {"x = L\"a\" L\"b\"", "test:1: unexpected symbol near `*wstring'"},
        {"local " + Numbered("v", 201, ","), "test:1: too many local variables (limit=200) near `<eof>'"},
        {"function f(" + Numbered("p", 101, ",") + ") end",
         "test:1: too many parameters (limit=100) near `)'"},
        {"local " + Numbered("u", 33, ",") + "; function f() return " + Numbered("u", 33, "+") + " end",
         "test:1: too many upvalues (limit=32) near `end'"},
        {"x = " + std::string(300, '(') + "1" + std::string(300, ')'),
         "test:1: too many syntax levels near `('"},
        {"while " + Numbered("a", 40, " and ") + " do end",
         "test:1: `while' condition too complex near `do'"},
        {Numbered("g", 300, ",") + " = 1", "test:1: function or expression too complex near `g250'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.source), c.error) << c.source.substr(0, 60);
    // A chunk name starting with '@' is shown as a file name. Otherwise the source text itself is
    // shown quoted inside [string "..."].
    EXPECT_EQ(CompileError("x = = 1", "@dir/file.lua"), "dir/file.lua:1: unexpected symbol near `='");
    EXPECT_EQ(CompileError("x = = 1", "x = = 1"), "[string \"x = = 1\"]:1: unexpected symbol near `='");
}

TEST(LuaParser, WideLiteralsAsConstantsAndArguments)
{
    // The call passes a wide literal without parentheses. Both L"ab" literals should share one
    // constant, and L"" is a second wide one.
    auto f = Compile("f L\"ab\"; return L\"ab\", \"ab\", L\"\"");
    ASSERT_TRUE(f);
    // One shared wide constant for equal literals; the narrow one is distinct.
    int wide = 0, narrow = 0;
    for (const TConstant& k : f->constants) {
        wide += k.kind == TConstant::WString;
        narrow += k.kind == TConstant::String && k.text == "ab";
    }
    EXPECT_EQ(wide, 2); // "ab" and the empty one
    EXPECT_EQ(narrow, 1);
    // CALL 0 2 1 is the call with one argument (B = 2) and no results kept (C = 1).
    EXPECT_EQ(luatest::ListCode(*f)[2], "CALL 0 2 1");
}

TEST(LuaParser, ConstructorFlushesEveryFieldsPerFlush)
{
    std::string listing = Listing("return {" + Repeat("1", 40, ",") + "}");
    // The second SETLIST operand is the index of the last item stored, less one. Forty items
    // therefore flush once after the first 32 (31) and once at the end (39). A call as the last
    // item uses SETLISTO.
    EXPECT_NE(listing.find("SETLIST 0 31\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("SETLIST 0 39\n"), std::string::npos) << listing;
    EXPECT_NE(Listing("return {f()}").find("SETLISTO 0 0\n"), std::string::npos);
}

TEST(LuaParser, LineInfoAndLocalRecords)
{
    auto f = Compile("local a = 1\n\nlocal b = a\nfunction g(x, ...)\nreturn arg\nend");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->code.size(), f->lineInfo.size());
    EXPECT_EQ(f->lineInfo[0], 1);
    EXPECT_EQ(f->lineInfo[1], 3);
    ASSERT_EQ(f->locVars.size(), 2u);
    EXPECT_EQ(f->locVars[0].name, "a");
    // A local's range starts after the instruction that sets it. a starts at pc 1 and b at pc 2,
    // and b lasts until the final instruction.
    EXPECT_EQ(f->locVars[0].startPc, 1);
    EXPECT_EQ(f->locVars[1].startPc, 2);
    EXPECT_EQ(f->locVars[1].endPc, static_cast<int>(f->code.size()) - 1);
    ASSERT_EQ(f->protos.size(), 1u);
    const TFuncDraft& g = *f->protos[0];
    EXPECT_EQ(g.lineDefined, 4);
    EXPECT_EQ(g.numParams, 1);
    EXPECT_TRUE(g.isVararg);
    // A vararg function's locals list its parameter x first and then an `arg' local.
    EXPECT_EQ(g.locVars[1].name, "arg");
}

} // namespace
