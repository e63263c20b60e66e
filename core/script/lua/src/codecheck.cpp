// The code checker, run on every loaded function: every operand inside the
// frame, the constant list and the code, plus the rules that keep a crafted
// chunk from moving the program counter or the stack top where the virtual
// machine cannot follow. Code from the compiler always passes.
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/opcodes.h"

#include <cstdint>
#include <vector>

namespace lua {

namespace {

// An instruction that leaves an open number of results (up to the top) must
// be followed by one that takes them: a call, tail call or return with B 0,
// or OP_SETLISTO.
bool TakesOpenResults(Instruction i)
{
    switch (GetOpcode(i)) {
    case OP_CALL:
    case OP_TAILCALL:
    case OP_RETURN:
        return GetArgB(i) == 0;
    case OP_SETLISTO:
        return true;
    default:
        return false;
    }
}

// Marks the pseudo-instructions that follow each OP_CLOSURE (one per value
// the closure captures). Only the closure reads them; landing on one would
// run it as an instruction whose target register was never checked. False
// when a closure names a missing prototype or its captures run past the
// code.
bool MarkCaptures(const Proto* pt, std::vector<bool>& capture)
{
    int n = pt->sizecode;
    for (int pc = 0; pc < n; pc++) {
        Instruction i = pt->code[pc];
        if (GetOpcode(i) != OP_CLOSURE)
            continue;
        int bx = GetArgBx(i);
        if (bx >= pt->sizep)
            return false;
        int nup = pt->p[bx]->nups;
        if (pc + nup >= n)
            return false;
        for (int j = 1; j <= nup; j++)
            capture[size_t(pc + j)] = true;
        pc += nup;
    }
    return true;
}

} // namespace

int luaG_checkcode(const Proto* pt)
{
    int n = pt->sizecode;
    if (n <= 0 || GetOpcode(pt->code[n - 1]) != OP_RETURN)
        return 0;
    // A vararg function keeps its "arg" table in the register after its
    // parameters.
    if (pt->maxstacksize > MaxStack || pt->numparams + (pt->is_vararg ? 1 : 0) > pt->maxstacksize)
        return 0;
    if (pt->sizelineinfo != n && pt->sizelineinfo != 0)
        return 0;
    int maxs = pt->maxstacksize;
    std::vector<bool> capture(size_t(n), false);
    if (!MarkCaptures(pt, capture))
        return 0;
    // Where a jump or a skip may continue: inside the code, never on a
    // closure's captures.
    auto target = [&](int dest) { return dest >= 0 && dest < n && !capture[size_t(dest)]; };
    auto reg = [&](int r) { return r < maxs; };
    auto rk = [&](int r) { return IsConstantRK(r) ? r - MaxStack < pt->sizek : r < maxs; };
    for (int pc = 0; pc < n; pc++) {
        Instruction i = pt->code[pc];
        OpCode op = GetOpcode(i);
        if (op >= NumOpcodes)
            return 0;
        int a = GetArgA(i);
        int b = GetArgB(i);
        int c = GetArgC(i);
        if (!reg(a) && op != OP_JMP && op != OP_TEST)
            return 0;
        switch (GetOpMode(op)) {
        case iABC:
            if (TestOpMode(op, ModeBReg) && !reg(b))
                return 0;
            if (TestOpMode(op, ModeBRK) && !rk(b))
                return 0;
            if (TestOpMode(op, ModeCRK) && !rk(c))
                return 0;
            break;
        case iABx:
            if (TestOpMode(op, ModeK) && GetArgBx(i) >= pt->sizek)
                return 0;
            break;
        case iAsBx:
            if (!target(pc + 1 + GetArgSBx(i)))
                return 0;
            break;
        }
        // A test either runs the jump after it or skips it.
        if (TestOpMode(op, ModeTest)) {
            if (pc + 1 >= n || GetOpcode(pt->code[pc + 1]) != OP_JMP || !target(pc + 2))
                return 0;
        }
        switch (op) {
        case OP_TEST:
            if (!reg(b) || (a != NoReg && !reg(a)))
                return 0;
            break;
        case OP_LOADNIL:
        case OP_CONCAT:
            if (b > (op == OP_CONCAT ? c : maxs - 1) || !reg(c > b ? c : b))
                return 0;
            break;
        case OP_LOADBOOL:
            if (c && !target(pc + 2))
                return 0;
            break;
        case OP_GETUPVAL:
        case OP_SETUPVAL:
            if (b >= pt->nups)
                return 0;
            break;
        case OP_CALL:
        case OP_TAILCALL:
            // Arguments R(A+1) .. R(A+B-1) and results R(A) .. R(A+C-2).
            if (b > 0 && a + b - 1 >= maxs)
                return 0;
            if (c > 1 && a + c - 2 >= maxs)
                return 0;
            if (op == OP_CALL && c == 0 && (pc + 1 >= n || !TakesOpenResults(pt->code[pc + 1])))
                return 0;
            break;
        case OP_RETURN:
            if (b > 1 && a + b - 2 >= maxs)
                return 0;
            break;
        case OP_SELF:
            // Also writes the object into R(A+1).
            if (a + 1 >= maxs)
                return 0;
            break;
        case OP_FORLOOP:
            if (a + 2 >= maxs)
                return 0;
            break;
        case OP_TFORLOOP:
            if (a + 2 + c >= maxs)
                return 0;
            break;
        case OP_TFORPREP:
            if (a + 1 >= maxs)
                return 0;
            break;
        case OP_SETLIST:
            if (a + (GetArgBx(i) % FieldsPerFlush) + 1 >= maxs)
                return 0;
            break;
        case OP_NEWTABLE:
            // The array size hint is a floating byte; its exponent must leave
            // a size an int can hold.
            if ((b >> 3) > 31 || (uint64_t(b & 7) << (b >> 3)) > uint64_t(MaxInt))
                return 0;
            break;
        case OP_CLOSURE: {
            // The pseudo-instructions that follow name what the new closure
            // captures: an upvalue of this function or one of its registers.
            int nup = pt->p[GetArgBx(i)]->nups;
            for (int j = 1; j <= nup; j++) {
                Instruction u = pt->code[pc + j];
                OpCode op1 = GetOpcode(u);
                if (op1 == OP_GETUPVAL ? GetArgB(u) >= pt->nups : op1 != OP_MOVE || GetArgB(u) >= maxs)
                    return 0;
            }
            pc += nup;
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

} // namespace lua
