// The checker run on every loaded function: the structural checks of the
// debug module plus the rules that keep a crafted chunk from moving the
// program counter or the stack top where the virtual machine cannot follow.
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/dump.h"
#include "core/script/lua/src/mem.h"

#include <cstdint>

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

} // namespace

int luaU_checkcode(const Proto* f)
{
    if (!luaG_checkcode(f))
        return 0;
    // A vararg function keeps its "arg" table in the register after its
    // parameters.
    if (f->numparams + (f->is_vararg ? 1 : 0) > f->maxstacksize)
        return 0;
    int n = f->sizecode;
    for (int pc = 0; pc < n; pc++) {
        Instruction i = f->code[pc];
        switch (GetOpcode(i)) {
        case OP_CALL:
        case OP_TAILCALL:
            // Arguments R(A+1) .. R(A+B-1) and results R(A) .. R(A+C-2).
            if (GetArgB(i) > 0 && GetArgA(i) + GetArgB(i) - 1 >= f->maxstacksize)
                return 0;
            if (GetArgC(i) > 1 && GetArgA(i) + GetArgC(i) - 2 >= f->maxstacksize)
                return 0;
            if (GetOpcode(i) == OP_CALL && GetArgC(i) == 0 &&
                (pc + 1 >= n || !TakesOpenResults(f->code[pc + 1])))
                return 0;
            break;
        case OP_SELF:
            // Also writes the object into R(A+1).
            if (GetArgA(i) + 1 >= f->maxstacksize)
                return 0;
            break;
        case OP_RETURN:
            if (GetArgB(i) > 1 && GetArgA(i) + GetArgB(i) - 2 >= f->maxstacksize)
                return 0;
            break;
        case OP_LOADBOOL:
            // Skipping the next instruction must land inside the code.
            if (GetArgC(i) != 0 && pc + 2 >= n)
                return 0;
            break;
        case OP_NEWTABLE: {
            // The array size hint is a floating byte; its exponent must leave
            // a size an int can hold.
            int b = GetArgB(i);
            if ((b >> 3) > 31 || (uint64_t(b & 7) << (b >> 3)) > uint64_t(MaxInt))
                return 0;
            break;
        }
        case OP_CLOSURE: {
            // The pseudo-instructions that follow name what the new closure
            // captures: an upvalue of this function or one of its registers.
            int nup = f->p[GetArgBx(i)]->nups;
            for (int j = 1; j <= nup; j++) {
                Instruction u = f->code[pc + j];
                int b = GetArgB(u);
                if (GetOpcode(u) == OP_GETUPVAL ? b >= f->nups : b >= f->maxstacksize)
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
