#pragma once
// The virtual machine's instruction format and opcode table.
//
// An instruction is 32 bits: opcode in bits 0-5, C in bits 6-14, B in bits
// 15-23 and A in bits 24-31; Bx is bits 6-23 taken together and sBx is Bx
// biased by MaxArgSBx so jumps can go backwards. An RK operand (register or
// constant) at or above MaxStack names constant (value - MaxStack).
//
// The opcode numbers, the field widths and the mode table are stored in
// compiled chunks: never reorder them.

#include <cstdint>

namespace lua {

using Instruction = uint32_t;

enum OpCode : uint8_t {
    OP_MOVE,      // A B      R(A) := R(B)
    OP_LOADK,     // A Bx     R(A) := K(Bx)
    OP_LOADBOOL,  // A B C    R(A) := (bool)B; if C then pc++
    OP_LOADNIL,   // A B      R(A) .. R(B) := nil
    OP_GETUPVAL,  // A B      R(A) := UpValue[B]
    OP_GETGLOBAL, // A Bx     R(A) := Gbl[K(Bx)]
    OP_GETTABLE,  // A B C    R(A) := R(B)[RK(C)]
    OP_SETGLOBAL, // A Bx     Gbl[K(Bx)] := R(A)
    OP_SETUPVAL,  // A B      UpValue[B] := R(A)
    OP_SETTABLE,  // A B C    R(A)[RK(B)] := RK(C)
    OP_NEWTABLE,  // A B C    R(A) := {} (B: array size as fb, C: log2 hash size + 1)
    OP_SELF,      // A B C    R(A+1) := R(B); R(A) := R(B)[RK(C)]
    OP_ADD,       // A B C    R(A) := RK(B) + RK(C)
    OP_SUB,       // A B C    R(A) := RK(B) - RK(C)
    OP_MUL,       // A B C    R(A) := RK(B) * RK(C)
    OP_DIV,       // A B C    R(A) := RK(B) / RK(C)
    OP_BAND,      // A B C    R(A) := RK(B) & RK(C)      (32-bit patterns)
    OP_BOR,       // A B C    R(A) := RK(B) | RK(C)
    OP_SHL,       // A B C    R(A) := RK(B) << RK(C)
    OP_SHR,       // A B C    R(A) := RK(B) >> RK(C)     (logical)
    OP_POW,       // A B C    R(A) := RK(B) xor RK(C) for numbers, else __pow
    OP_UNM,       // A B      R(A) := -R(B)
    OP_NOT,       // A B      R(A) := not R(B)
    OP_CONCAT,    // A B C    R(A) := R(B) .. ... .. R(C)
    OP_JMP,       // sBx      pc += sBx
    OP_EQ,        // A B C    if ((RK(B) == RK(C)) ~= A) then pc++
    OP_LT,        // A B C    if ((RK(B) <  RK(C)) ~= A) then pc++
    OP_LE,        // A B C    if ((RK(B) <= RK(C)) ~= A) then pc++
    OP_TEST,      // A B C    if (R(B) <=> C) then R(A) := R(B) else pc++
    OP_CALL,      // A B C    R(A), ..., R(A+C-2) := R(A)(R(A+1), ..., R(A+B-1))
    OP_TAILCALL,  // A B C    return R(A)(R(A+1), ..., R(A+B-1))
    OP_RETURN,    // A B      return R(A), ..., R(A+B-2)
    OP_FORLOOP,   // A sBx    R(A) += R(A+2); if R(A) <?= R(A+1) then pc += sBx
    OP_TFORLOOP,  // A C      R(A+2), ..., R(A+2+C) := R(A)(R(A+1), R(A+2)); if R(A+2) == nil then pc++ (past
                  // the jump back)
    OP_TFORPREP,  // A sBx    if type(R(A)) == table then R(A+1) := R(A), R(A) := next; pc += sBx
    OP_SETLIST,   // A Bx     R(A)[Bx-Bx%FPF+i] := R(A+i), 1 <= i <= Bx%FPF+1
    OP_SETLISTO,  // A Bx     as OP_SETLIST, up to the stack top
    OP_CLOSE,     // A        close all upvalues >= R(A)
    OP_CLOSURE,   // A Bx     R(A) := closure(KPROTO[Bx], R(A), ..., R(A+n))
};

inline constexpr int NumOpcodes = OP_CLOSURE + 1;

// Field widths and positions.
inline constexpr int SizeOp = 6;
inline constexpr int SizeC = 9;
inline constexpr int SizeB = 9;
inline constexpr int SizeBx = SizeC + SizeB;
inline constexpr int SizeA = 8;
inline constexpr int PosOp = 0;
inline constexpr int PosC = PosOp + SizeOp;
inline constexpr int PosB = PosC + SizeC;
inline constexpr int PosBx = PosC;
inline constexpr int PosA = PosB + SizeB;

inline constexpr int MaxArgA = (1 << SizeA) - 1;
inline constexpr int MaxArgB = (1 << SizeB) - 1;
inline constexpr int MaxArgC = (1 << SizeC) - 1;
inline constexpr int MaxArgBx = (1 << SizeBx) - 1;
inline constexpr int MaxArgSBx = MaxArgBx >> 1;

// Registers per function, and the RK threshold: RK values at or above it are
// constant indices (offset by MaxStack).
inline constexpr int MaxStack = 250;
// Items a single OP_SETLIST stores (fields per flush).
inline constexpr int FieldsPerFlush = 32;
// Marks the end of a patch list of jumps.
inline constexpr int NoJump = -1;
// A no-register marker for OP_TEST's A operand (must fit in A).
inline constexpr int NoReg = MaxArgA;

namespace detail {
constexpr Instruction Mask(int size, int pos)
{
    return ((Instruction(1) << size) - 1) << pos;
}
} // namespace detail

constexpr OpCode GetOpcode(Instruction i)
{
    return OpCode((i >> PosOp) & ((1u << SizeOp) - 1));
}
constexpr int GetArgA(Instruction i)
{
    return int((i >> PosA) & ((1u << SizeA) - 1));
}
constexpr int GetArgB(Instruction i)
{
    return int((i >> PosB) & ((1u << SizeB) - 1));
}
constexpr int GetArgC(Instruction i)
{
    return int((i >> PosC) & ((1u << SizeC) - 1));
}
constexpr int GetArgBx(Instruction i)
{
    return int((i >> PosBx) & ((1u << SizeBx) - 1));
}
constexpr int GetArgSBx(Instruction i)
{
    return GetArgBx(i) - MaxArgSBx;
}

constexpr void SetOpcode(Instruction& i, OpCode op)
{
    i = (i & ~detail::Mask(SizeOp, PosOp)) | (Instruction(op) << PosOp);
}
constexpr void SetArgA(Instruction& i, int v)
{
    i = (i & ~detail::Mask(SizeA, PosA)) | ((Instruction(v) << PosA) & detail::Mask(SizeA, PosA));
}
constexpr void SetArgB(Instruction& i, int v)
{
    i = (i & ~detail::Mask(SizeB, PosB)) | ((Instruction(v) << PosB) & detail::Mask(SizeB, PosB));
}
constexpr void SetArgC(Instruction& i, int v)
{
    i = (i & ~detail::Mask(SizeC, PosC)) | ((Instruction(v) << PosC) & detail::Mask(SizeC, PosC));
}
constexpr void SetArgBx(Instruction& i, int v)
{
    i = (i & ~detail::Mask(SizeBx, PosBx)) | ((Instruction(v) << PosBx) & detail::Mask(SizeBx, PosBx));
}
constexpr void SetArgSBx(Instruction& i, int v)
{
    SetArgBx(i, v + MaxArgSBx);
}

constexpr Instruction CreateABC(OpCode op, int a, int b, int c)
{
    return (Instruction(op) << PosOp) | (Instruction(a) << PosA) | (Instruction(b) << PosB) |
           (Instruction(c) << PosC);
}
constexpr Instruction CreateABx(OpCode op, int a, int bx)
{
    return (Instruction(op) << PosOp) | (Instruction(a) << PosA) | (Instruction(bx) << PosBx);
}
constexpr Instruction CreateAsBx(OpCode op, int a, int sbx)
{
    return CreateABx(op, a, sbx + MaxArgSBx);
}

constexpr bool IsConstantRK(int rk)
{
    return rk >= MaxStack;
}
constexpr int RKAsConstant(int k)
{
    return k + MaxStack;
}

// Operand modes. The low two bits give the format; the flags say how B and C
// are used and whether the opcode writes R(A), reads a constant through Bx,
// or is a test followed by a jump. The mode byte is stored in chunk checks.
enum OpMode : uint8_t { iABC, iABx, iAsBx };

inline constexpr uint8_t ModeBReg = 1u << 2; // B is a register
inline constexpr uint8_t ModeBRK = 1u << 3;  // B is register or constant
inline constexpr uint8_t ModeCRK = 1u << 4;  // C is register or constant
inline constexpr uint8_t ModeSetA = 1u << 5; // the opcode writes R(A)
inline constexpr uint8_t ModeK = 1u << 6;    // Bx is a constant index
inline constexpr uint8_t ModeTest = 1u << 7; // next instruction is a jump

constexpr uint8_t MakeMode(bool t, bool b, bool bk, bool ck, bool sa, bool k, OpMode m)
{
    return uint8_t((t ? ModeTest : 0) | (b ? ModeBReg : 0) | (bk ? ModeBRK : 0) | (ck ? ModeCRK : 0) |
                   (sa ? ModeSetA : 0) | (k ? ModeK : 0) | m);
}

//                                              T  B  Bk Ck sA K  mode
inline constexpr uint8_t OpModes[NumOpcodes] = {
    MakeMode(0, 1, 0, 0, 1, 0, iABC),  // OP_MOVE
    MakeMode(0, 0, 0, 0, 1, 1, iABx),  // OP_LOADK
    MakeMode(0, 0, 0, 0, 1, 0, iABC),  // OP_LOADBOOL
    MakeMode(0, 1, 0, 0, 1, 0, iABC),  // OP_LOADNIL
    MakeMode(0, 0, 0, 0, 1, 0, iABC),  // OP_GETUPVAL
    MakeMode(0, 0, 0, 0, 1, 1, iABx),  // OP_GETGLOBAL
    MakeMode(0, 1, 0, 1, 1, 0, iABC),  // OP_GETTABLE
    MakeMode(0, 0, 0, 0, 0, 1, iABx),  // OP_SETGLOBAL
    MakeMode(0, 0, 0, 0, 0, 0, iABC),  // OP_SETUPVAL
    MakeMode(0, 0, 1, 1, 0, 0, iABC),  // OP_SETTABLE
    MakeMode(0, 0, 0, 0, 1, 0, iABC),  // OP_NEWTABLE
    MakeMode(0, 1, 0, 1, 1, 0, iABC),  // OP_SELF
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_ADD
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_SUB
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_MUL
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_DIV
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_BAND
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_BOR
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_SHL
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_SHR
    MakeMode(0, 0, 1, 1, 1, 0, iABC),  // OP_POW
    MakeMode(0, 1, 0, 0, 1, 0, iABC),  // OP_UNM
    MakeMode(0, 1, 0, 0, 1, 0, iABC),  // OP_NOT
    MakeMode(0, 1, 0, 1, 1, 0, iABC),  // OP_CONCAT
    MakeMode(0, 0, 0, 0, 0, 0, iAsBx), // OP_JMP
    MakeMode(1, 0, 1, 1, 0, 0, iABC),  // OP_EQ
    MakeMode(1, 0, 1, 1, 0, 0, iABC),  // OP_LT
    MakeMode(1, 0, 1, 1, 0, 0, iABC),  // OP_LE
    MakeMode(1, 1, 0, 0, 1, 0, iABC),  // OP_TEST
    MakeMode(0, 0, 0, 0, 0, 0, iABC),  // OP_CALL
    MakeMode(0, 0, 0, 0, 0, 0, iABC),  // OP_TAILCALL
    MakeMode(0, 0, 0, 0, 0, 0, iABC),  // OP_RETURN
    MakeMode(0, 0, 0, 0, 0, 0, iAsBx), // OP_FORLOOP
    MakeMode(1, 0, 0, 0, 0, 0, iABC),  // OP_TFORLOOP
    MakeMode(0, 0, 0, 0, 0, 0, iAsBx), // OP_TFORPREP
    MakeMode(0, 0, 0, 0, 0, 0, iABx),  // OP_SETLIST
    MakeMode(0, 0, 0, 0, 0, 0, iABx),  // OP_SETLISTO
    MakeMode(0, 0, 0, 0, 0, 0, iABC),  // OP_CLOSE
    MakeMode(0, 0, 0, 0, 1, 0, iABx),  // OP_CLOSURE
};

constexpr OpMode GetOpMode(OpCode op)
{
    return OpMode(OpModes[op] & 3);
}
constexpr bool TestOpMode(OpCode op, uint8_t flag)
{
    return (OpModes[op] & flag) != 0;
}

// Opcode names for listings and diagnostics, indexed by OpCode.
inline constexpr const char* OpNames[NumOpcodes] = {
    "MOVE",     "LOADK",    "LOADBOOL", "LOADNIL", "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL",
    "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF",    "ADD",      "SUB",       "MUL",      "DIV",
    "BAND",     "BOR",      "SHL",      "SHR",     "POW",      "UNM",       "NOT",      "CONCAT",
    "JMP",      "EQ",       "LT",       "LE",      "TEST",     "CALL",      "TAILCALL", "RETURN",
    "FORLOOP",  "TFORLOOP", "TFORPREP", "SETLIST", "SETLISTO", "CLOSE",     "CLOSURE",
};

static_assert(OpModes[OP_ADD] == 56 && OpModes[OP_BAND] == 56 && OpModes[OP_SHR] == 56);
static_assert(OP_BAND == 16 && OP_POW == 20 && OP_RETURN == 31 && OP_CLOSURE == 38 && NumOpcodes == 39);
static_assert(PosA == 24 && PosB == 15 && PosC == 6 && MaxArgSBx == 131071);

} // namespace lua
