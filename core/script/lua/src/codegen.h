#pragma once
// Code generator: emits register-machine instructions for one function
// while the parser walks its source.
//
// Expressions are described lazily (TExpDesc) and only forced into a
// register, a constant slot or a jump when their use is known. Jumps that
// still lack a target are chained through their own sBx fields ("patch
// lists"); jumps to the next instruction emitted wait in a pending list that
// is resolved when that instruction is coded. Conditional jumps follow a test
// instruction; an OP_TEST in a patch list can also store the tested value,
// which is how `and`/`or` produce values without extra moves.
//
// The output is a TFuncDraft tree of plain data; the loader's entry point
// turns it into runtime prototypes in one pass at the end of the parse.

#include "core/script/lua/src/lexer.h"
#include "core/script/lua/src/opcodes.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lua {

// Published limits of one function.
inline constexpr int MaxVars = 200;        // active locals
inline constexpr int MaxUpvalues = 32;     // upvalues
inline constexpr int MaxParams = 100;      // parameters
inline constexpr int MaxParserLevel = 200; // nested syntax levels
inline constexpr int MultRet = -1;         // "all results" in calls and returns

struct TConstant {
    enum Kind : uint8_t { Nil = 0, Number = 3, String = 4, WString = 9 };
    Kind kind = Nil;
    double number = 0;
    std::string text{};    // String
    std::u16string wide{}; // WString
};

struct TLocVarDraft {
    std::string name;
    int startPc = 0; // first instruction where the variable is active
    int endPc = 0;   // first instruction where it is dead
};

// One compiled function as plain data, in the shape of a prototype.
struct TFuncDraft {
    std::string source;
    int lineDefined = 0;
    int numParams = 0;
    bool isVararg = false;
    int maxStackSize = 2; // registers 0 and 1 are always valid
    std::vector<Instruction> code;
    std::vector<int> lineInfo; // one line per instruction
    std::vector<TConstant> constants;
    std::vector<std::unique_ptr<TFuncDraft>> protos;
    std::vector<TLocVarDraft> locVars;
    std::vector<std::string> upvalueNames;
};

enum ExpKind : uint8_t {
    VVOID, // no value (empty list)
    VNIL,
    VTRUE,
    VFALSE,
    VK,         // info = constant index
    VLOCAL,     // info = register
    VUPVAL,     // info = upvalue index
    VGLOBAL,    // info = constant index of the name
    VINDEXED,   // info = table register, aux = RK of the key
    VJMP,       // info = pc of the jump after a test
    VRELOCABLE, // info = pc of an instruction whose A is still free
    VNONRELOC,  // info = register holding the value
    VCALL,      // info = pc of the OP_CALL
};

struct TExpDesc {
    ExpKind kind = VVOID;
    int info = 0;
    int aux = 0;
    int t = NoJump; // jumps taken when the value is true
    int f = NoJump; // jumps taken when the value is false

    void Init(ExpKind k, int i)
    {
        kind = k;
        info = i;
        t = f = NoJump;
    }
    bool HasJumps() const { return t != f; }
};

// Binary operators. Up to OPR_POW the order is the opcode order from OP_ADD
// on (codebinop relies on it); the rest are tests and the logical operators.
enum BinOpr : uint8_t {
    OPR_ADD,
    OPR_SUB,
    OPR_MUL,
    OPR_DIV,
    OPR_BAND,
    OPR_BOR,
    OPR_SHL,
    OPR_SHR,
    OPR_POW,
    OPR_CONCAT,
    OPR_NE,
    OPR_EQ,
    OPR_LT,
    OPR_LE,
    OPR_GT,
    OPR_GE,
    OPR_AND,
    OPR_OR,
    OPR_NOBINOPR,
};

enum UnOpr : uint8_t { OPR_MINUS, OPR_NOT, OPR_NOUNOPR };

// State of the function being compiled. The parser owns the stack of these.
class TFuncState {
public:
    TFuncState(TLexer& lexer, TFuncDraft& draft);

    TFuncDraft& Draft() { return mDraft; }
    TLexer& Lexer() { return mLexer; }
    int Pc() const { return static_cast<int>(mDraft.code.size()); }

    // Emission.
    int Code(Instruction i, int line);
    int CodeABC(OpCode op, int a, int b, int c) { return Code(CreateABC(op, a, b, c), mLexer.LastLine()); }
    int CodeABx(OpCode op, int a, int bx) { return Code(CreateABx(op, a, bx), mLexer.LastLine()); }
    int CodeAsBx(OpCode op, int a, int sbx) { return Code(CreateAsBx(op, a, sbx), mLexer.LastLine()); }
    void FixLine(int line) { mDraft.lineInfo.back() = line; }
    Instruction& InstructionOf(const TExpDesc& e) { return mDraft.code[e.info]; }

    // Constants; each returns the constant's index.
    int NumberK(double value);
    int StringK(const std::string& text);
    int luaK_wstringK(const std::u16string& text);
    int NilK();

    // Registers.
    void CheckStack(int n);
    void ReserveRegs(int n);
    int FreeReg() const { return mFreeReg; }
    void SetFreeReg(int reg) { mFreeReg = reg; }
    void LoadNil(int from, int n);

    // Jumps and patch lists.
    int Jump();
    int GetLabel();
    void PatchList(int list, int target);
    void PatchToHere(int list);
    void Concat(int& l1, int l2);
    int GetJump(int pc) const;
    // Takes the jumps pending to the next instruction (they stay unpatched).
    int TakePendingJumps()
    {
        int jpc = mJpc;
        mJpc = NoJump;
        return jpc;
    }

    // Expressions.
    void SetCallReturns(TExpDesc& e, int nResults);
    void DischargeVars(TExpDesc& e);
    void Exp2NextReg(TExpDesc& e);
    int Exp2AnyReg(TExpDesc& e);
    void Exp2Val(TExpDesc& e);
    int Exp2RK(TExpDesc& e);
    void StoreVar(const TExpDesc& var, TExpDesc& ex);
    void Self(TExpDesc& e, TExpDesc& key);
    void Indexed(TExpDesc& t, TExpDesc& k);
    void GoIfTrue(TExpDesc& e);
    void GoIfFalse(TExpDesc& e);
    void luaK_prefix(UnOpr op, TExpDesc& e);
    void luaK_infix(BinOpr op, TExpDesc& v);
    void luaK_posfix(BinOpr op, TExpDesc& e1, TExpDesc& e2);
    void FreeExp(const TExpDesc& e);

    // Active locals: they own registers 0 .. NActVar() - 1.
    int NActVar() const { return mNActVar; }
    void SetNActVar(int n) { mNActVar = n; }

private:
    void FixJump(int pc, int dest);
    Instruction& JumpControl(int pc);
    bool NeedValue(int list, int cond);
    void PatchListAux(int list, int tTarget, int tReg, int fTarget, int fReg, int dTarget);
    void DischargeJpc();
    void FreeRegister(int reg);
    int AddK(TConstant k);
    // The index of key's constant, made by make() and remembered in cache the
    // first time key is asked for.
    template <typename Cache, typename Make>
    int CachedK(Cache& cache, const typename Cache::key_type& key, Make make);
    void Discharge2Reg(TExpDesc& e, int reg);
    void Discharge2AnyReg(TExpDesc& e);
    void Exp2Reg(TExpDesc& e, int reg);
    int CodeLabel(int a, int b, int jump);
    int CondJump(OpCode op, int a, int b, int c);
    void InvertJump(TExpDesc& e);
    int JumpOnCond(TExpDesc& e, int cond);
    void CodeNot(TExpDesc& e);
    void codebinop(TExpDesc& res, BinOpr op, int o1, int o2);

    TLexer& mLexer;
    TFuncDraft& mDraft;
    int mLastTarget = 0; // pc of the last jump target
    int mJpc = NoJump;   // jumps pending to the next instruction
    int mFreeReg = 0;
    int mNActVar = 0;
    int mNilIndex = -1;
    std::unordered_map<double, int> mNumbers;
    std::unordered_map<std::string, int> mStrings;
    std::unordered_map<std::u16string, int> mWStrings;
};

} // namespace lua
