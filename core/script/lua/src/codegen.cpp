/*
 * The code generator for one function being compiled: TFuncState appends instructions and their
 * lines to a TFuncDraft, keeps one entry per distinct constant, hands out registers as a stack
 * above the active locals, and turns expression descriptors (TExpDesc) into register, constant or
 * jump form. Jumps waiting for a target form linked lists threaded through their own sBx offsets,
 * ended by NoJump. mJpc holds the jumps pending to the next instruction, and Code patches them
 * before each emission. An expression first goes through DischargeVars, then into a register (the
 * Exp2Reg family) or an RK operand (Exp2RK); comparisons, `and`, `or` and `not` build true and
 * false jump lists that Exp2Reg resolves, with LOADBOOL pairs where a jump cannot carry the value
 * itself.
 */
#include "core/script/lua/src/codegen.h"

#include <climits>
#include <cstdlib>

namespace lua {

TFuncState::TFuncState(TLexer& lexer, TFuncDraft& draft) : mLexer(lexer), mDraft(draft)
{
    mDraft.source = lexer.Source();
}

// ---- emission -------------------------------------------------------------

int TFuncState::Code(Instruction i, int line)
{
    DischargeJpc(); // the pc is about to move
    // The new instruction's index must fit in an int. Code and lineInfo are always pushed
    // together, so they stay the same length.
    if (Pc() == INT_MAX)
        throw TSyntaxError{"code size overflow", LUA_ERRRUN};
    mDraft.code.push_back(i);
    mDraft.lineInfo.push_back(line);
    return Pc() - 1;
}

// ---- constants ------------------------------------------------------------

int TFuncState::AddK(TConstant k)
{
    // Constant indices must fit LOADK's Bx field.
    if (static_cast<int>(mDraft.constants.size()) >= MaxArgBx)
        throw TSyntaxError{"constant table overflow", LUA_ERRRUN};
    mDraft.constants.push_back(std::move(k));
    return static_cast<int>(mDraft.constants.size()) - 1;
}

template <typename Cache, typename Make>
int TFuncState::CachedK(Cache& cache, const typename Cache::key_type& key, Make make)
{
    // make runs only on a miss, so each distinct key adds one constant. For example, StringK("x")
    // called twice returns the same index.
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    int index = AddK(make());
    cache.emplace(key, index);
    return index;
}

int TFuncState::NumberK(double value)
{
    // Keyed by value like a table key: 0 and -0 share one constant.
    if (value == 0)
        value = 0;
    return CachedK(mNumbers, value, [&] { return TConstant{.kind = TConstant::Number, .number = value}; });
}

int TFuncState::StringK(const std::string& text)
{
    return CachedK(mStrings, text, [&] { return TConstant{.kind = TConstant::String, .text = text}; });
}

int TFuncState::luaK_wstringK(const std::u16string& text)
{
    return CachedK(mWStrings, text, [&] { return TConstant{.kind = TConstant::WString, .wide = text}; });
}

int TFuncState::NilK()
{
    // The nil constant is added lazily, at most once; mNilIndex stays negative until then.
    if (mNilIndex < 0)
        mNilIndex = AddK(TConstant{});
    return mNilIndex;
}

// ---- registers ------------------------------------------------------------

void TFuncState::CheckStack(int n)
{
    // maxStackSize is a high-water mark: with mFreeReg 5 and n 2, it rises to 7 if lower.
    int newStack = mFreeReg + n;
    if (newStack > mDraft.maxStackSize) {
        if (newStack >= MaxStack)
            mLexer.luaX_syntaxerror("function or expression too complex");
        mDraft.maxStackSize = newStack;
    }
}

void TFuncState::ReserveRegs(int n)
{
    CheckStack(n);
    mFreeReg += n;
}

void TFuncState::FreeRegister(int reg)
{
    // Registers are freed in LIFO order, and only temporaries at or above the locals are popped.
    // RK constant operands (at least MaxStack) are ignored.
    if (reg >= mNActVar && reg < MaxStack)
        --mFreeReg;
}

void TFuncState::FreeExp(const TExpDesc& e)
{
    if (e.kind == VNONRELOC)
        FreeRegister(e.info);
}

void TFuncState::LoadNil(int from, int n)
{
    // Extend a LOADNIL just before, unless a jump may land between them.
    if (Pc() > mLastTarget) {
        Instruction& previous = mDraft.code.back();
        if (GetOpcode(previous) == OP_LOADNIL) {
            int pFrom = GetArgA(previous);
            int pTo = GetArgB(previous);
            if (pFrom <= from && from <= pTo + 1) {
                if (from + n - 1 > pTo)
                    SetArgB(previous, from + n - 1);
                return;
            }
        }
    }
    CodeABC(OP_LOADNIL, from, from + n - 1, 0);
}

// ---- jumps ----------------------------------------------------------------

int TFuncState::Jump()
{
    // Jumps pending to here go where this jump goes.
    int jpc = mJpc;
    // The pending list is taken before CodeAsBx, whose DischargeJpc would otherwise patch it. The
    // list is then chained behind the new jump so it shares that jump's final target.
    mJpc = NoJump;
    int j = CodeAsBx(OP_JMP, 0, NoJump);
    Concat(j, jpc);
    return j;
}

int TFuncState::GetLabel()
{
    // Recording the label stops LoadNil from merging into the instruction placed here.
    mLastTarget = Pc();
    return Pc();
}

int TFuncState::GetJump(int pc) const
{
    int offset = GetArgSBx(mDraft.code[pc]);
    // Offsets count from the next instruction: a jump at 10 with offset 3 goes to 14.
    return offset == NoJump ? NoJump : pc + 1 + offset;
}

void TFuncState::FixJump(int pc, int dest)
{
    int offset = dest - (pc + 1);
    if (std::abs(offset) > MaxArgSBx)
        mLexer.luaX_syntaxerror("control structure too long");
    SetArgSBx(mDraft.code[pc], offset);
}

Instruction& TFuncState::JumpControl(int pc)
{
    // A jump after a test is controlled by that test, which is the instruction whose operands get
    // patched.
    if (pc >= 1 && TestOpMode(GetOpcode(mDraft.code[pc - 1]), ModeTest))
        return mDraft.code[pc - 1];
    return mDraft.code[pc];
}

bool TFuncState::NeedValue(int list, int cond)
{
    // Returns false only if every jump is an OP_TEST with this sense. Such a test can leave the
    // tested value in the target register through its A, so no LOADBOOL is needed.
    for (; list != NoJump; list = GetJump(list)) {
        Instruction i = JumpControl(list);
        if (GetOpcode(i) != OP_TEST || GetArgC(i) != cond)
            return true;
    }
    return false;
}

void TFuncState::PatchListAux(int list, int tTarget, int tReg, int fTarget, int fReg, int dTarget)
{
    while (list != NoJump) {
        // The link is read first, because FixJump overwrites the offset that holds it.
        int next = GetJump(list);
        Instruction& i = JumpControl(list);
        if (GetOpcode(i) != OP_TEST) {
            FixJump(list, dTarget);
        } else {
            // A TEST with C set goes to tTarget with A = tReg, otherwise to fTarget with fReg.
            // NoReg puts B into A. Jumps that are not tests go to dTarget.
            bool onTrue = GetArgC(i) != 0;
            int reg = onTrue ? tReg : fReg;
            SetArgA(i, reg == NoReg ? GetArgB(i) : reg);
            FixJump(list, onTrue ? tTarget : fTarget);
        }
        list = next;
    }
}

void TFuncState::DischargeJpc()
{
    PatchListAux(mJpc, Pc(), NoReg, Pc(), NoReg, Pc());
    mJpc = NoJump;
}

void TFuncState::PatchList(int list, int target)
{
    // A target at the next pc is deferred through mJpc instead of being patched now.
    if (target == Pc())
        PatchToHere(list);
    else
        PatchListAux(list, target, NoReg, target, NoReg, target);
}

void TFuncState::PatchToHere(int list)
{
    GetLabel();
    Concat(mJpc, list);
}

void TFuncState::Concat(int& l1, int l2)
{
    if (l2 == NoJump)
        return;
    if (l1 == NoJump) {
        l1 = l2;
        return;
    }
    int list = l1;
    // The last jump of l1 is linked to l2's head; the link is subject to FixJump's range check.
    for (int next; (next = GetJump(list)) != NoJump;)
        list = next;
    FixJump(list, l2);
}

// ---- expressions ----------------------------------------------------------

void TFuncState::SetCallReturns(TExpDesc& e, int nResults)
{
    if (e.kind != VCALL)
        return;
    // C is nResults + 1, so LUA_MULTRET gives 0, open results. A single result lands in the call's
    // base register A.
    SetArgC(InstructionOf(e), nResults + 1);
    if (nResults == 1) {
        e.kind = VNONRELOC;
        e.info = GetArgA(InstructionOf(e));
    }
}

void TFuncState::DischargeVars(TExpDesc& e)
{
    switch (e.kind) {
    case VLOCAL:
        e.kind = VNONRELOC;
        break;
    case VUPVAL:
        e.info = CodeABC(OP_GETUPVAL, 0, e.info, 0);
        e.kind = VRELOCABLE;
        break;
    case VGLOBAL:
        e.info = CodeABx(OP_GETGLOBAL, 0, e.info);
        e.kind = VRELOCABLE;
        break;
    case VINDEXED:
        // The key is freed before the table, the reverse of the order they were reserved. GET
        // instructions leave A at 0; the destination is set later as a VRELOCABLE expression.
        FreeRegister(e.aux);
        FreeRegister(e.info);
        e.info = CodeABC(OP_GETTABLE, 0, e.info, e.aux);
        e.kind = VRELOCABLE;
        break;
    case VCALL:
        SetCallReturns(e, 1);
        break;
    default:
        break;
    }
}

int TFuncState::CodeLabel(int a, int b, int jump)
{
    GetLabel(); // the instruction is a jump target
    return CodeABC(OP_LOADBOOL, a, b, jump);
}

void TFuncState::Discharge2Reg(TExpDesc& e, int reg)
{
    DischargeVars(e);
    switch (e.kind) {
    case VNIL:
        LoadNil(reg, 1);
        break;
    case VFALSE:
    case VTRUE:
        CodeABC(OP_LOADBOOL, reg, e.kind == VTRUE, 0);
        break;
    case VK:
        CodeABx(OP_LOADK, reg, e.info);
        break;
    case VRELOCABLE:
        // The instruction is already emitted; only its destination A is filled in.
        SetArgA(InstructionOf(e), reg);
        break;
    case VNONRELOC:
        if (reg != e.info)
            CodeABC(OP_MOVE, reg, e.info, 0);
        break;
    default:
        return; // VVOID or VJMP: nothing to do
    }
    e.info = reg;
    e.kind = VNONRELOC;
}

void TFuncState::Discharge2AnyReg(TExpDesc& e)
{
    if (e.kind != VNONRELOC) {
        ReserveRegs(1);
        Discharge2Reg(e, mFreeReg - 1);
    }
}

void TFuncState::Exp2Reg(TExpDesc& e, int reg)
{
    Discharge2Reg(e, reg);
    // A comparison's own jump joins the true list.
    if (e.kind == VJMP)
        Concat(e.t, e.info);
    if (e.HasJumps()) {
        int loadFalse = NoJump;
        int loadTrue = NoJump;
        // Example: for `x = a or b`, the TEST on a already carries the value. Only jumps such as
        // comparisons need the LOADBOOL false/true pair; skip jumps over the pair when the value
        // fell through into reg.
        if (NeedValue(e.t, 1) || NeedValue(e.f, 0)) {
            int skip = e.kind == VJMP ? NoJump : Jump();
            loadFalse = CodeLabel(reg, 0, 1);
            loadTrue = CodeLabel(reg, 1, 0);
            PatchToHere(skip);
        }
        int end = GetLabel();
        // False-list tests go to end leaving the value in reg, and other jumps go to loadFalse.
        // The true list mirrors this with loadTrue.
        PatchListAux(e.f, loadFalse, NoReg, end, reg, loadFalse);
        PatchListAux(e.t, end, reg, loadTrue, NoReg, loadTrue);
    }
    e.f = e.t = NoJump;
    e.info = reg;
    e.kind = VNONRELOC;
}

void TFuncState::Exp2NextReg(TExpDesc& e)
{
    DischargeVars(e);
    // Freeing first lets an expression held in the top temporary reuse that same register.
    FreeExp(e);
    ReserveRegs(1);
    Exp2Reg(e, mFreeReg - 1);
}

int TFuncState::Exp2AnyReg(TExpDesc& e)
{
    DischargeVars(e);
    if (e.kind == VNONRELOC) {
        if (!e.HasJumps())
            return e.info;
        // A local's register must keep its own value, so jumps into it go to a fresh register.
        if (e.info >= mNActVar) { // not a local: the register can take the result
            Exp2Reg(e, e.info);
            return e.info;
        }
    }
    Exp2NextReg(e);
    return e.info;
}

void TFuncState::Exp2Val(TExpDesc& e)
{
    if (e.HasJumps())
        Exp2AnyReg(e);
    else
        DischargeVars(e);
}

int TFuncState::Exp2RK(TExpDesc& e)
{
    Exp2Val(e);
    switch (e.kind) {
    case VNIL:
        // The size check counts the nil constant that NilK may add. A constant fits the RK field
        // only while its index + MaxStack <= MaxArgC; otherwise it is loaded into a register.
        if (static_cast<int>(mDraft.constants.size()) + MaxStack <= MaxArgC) {
            e.info = NilK();
            e.kind = VK;
            return RKAsConstant(e.info);
        }
        break;
    case VK:
        if (e.info + MaxStack <= MaxArgC)
            return RKAsConstant(e.info);
        break;
    default:
        break;
    }
    return Exp2AnyReg(e);
}

void TFuncState::StoreVar(const TExpDesc& var, TExpDesc& ex)
{
    switch (var.kind) {
    case VLOCAL:
        // Freeing first lets a temporary result be computed straight into the local's register.
        FreeExp(ex);
        Exp2Reg(ex, var.info);
        return;
    case VUPVAL: {
        int e = Exp2AnyReg(ex);
        CodeABC(OP_SETUPVAL, e, var.info, 0);
        break;
    }
    case VGLOBAL: {
        int e = Exp2AnyReg(ex);
        CodeABx(OP_SETGLOBAL, e, var.info);
        break;
    }
    case VINDEXED: {
        int e = Exp2RK(ex);
        CodeABC(OP_SETTABLE, var.info, var.aux, e);
        break;
    }
    default:
        break;
    }
    FreeExp(ex);
}

void TFuncState::Self(TExpDesc& e, TExpDesc& key)
{
    Exp2AnyReg(e);
    FreeExp(e);
    int func = mFreeReg;
    // OP_SELF writes the method into func and the object into func + 1, hence two registers.
    // Freeing e first lets func reuse its register.
    ReserveRegs(2);
    CodeABC(OP_SELF, func, e.info, Exp2RK(key));
    FreeExp(key);
    e.info = func;
    e.kind = VNONRELOC;
}

void TFuncState::Indexed(TExpDesc& t, TExpDesc& k)
{
    // The table register stays in t.info and the key goes, as RK, into aux.
    t.aux = Exp2RK(k);
    t.kind = VINDEXED;
}

int TFuncState::CondJump(OpCode op, int a, int b, int c)
{
    CodeABC(op, a, b, c);
    return Jump();
}

void TFuncState::InvertJump(TExpDesc& e)
{
    Instruction& i = JumpControl(e.info);
    // A is the outcome the comparison expects, so flipping it between 0 and 1 inverts the jump.
    SetArgA(i, GetArgA(i) == 0);
}

int TFuncState::JumpOnCond(TExpDesc& e, int cond)
{
    if (e.kind == VRELOCABLE) {
        Instruction ie = InstructionOf(e);
        if (GetOpcode(ie) == OP_NOT) {
            // Test the operand of the `not' instead, with the opposite sense.
            mDraft.code.pop_back();
            mDraft.lineInfo.pop_back();
            return CondJump(OP_TEST, NoReg, GetArgB(ie), !cond);
        }
    }
    Discharge2AnyReg(e);
    FreeExp(e);
    return CondJump(OP_TEST, NoReg, e.info, cond);
}

void TFuncState::GoIfTrue(TExpDesc& e)
{
    int pc;
    DischargeVars(e);
    // Execution falls through when the value is true and jumps on false. Constants that are always
    // true need no jump, false jumps always, and a comparison is inverted to jump on false.
    switch (e.kind) {
    case VK:
    case VTRUE:
        pc = NoJump;
        break;
    case VFALSE:
        pc = Jump();
        break;
    case VJMP:
        InvertJump(e);
        pc = e.info;
        break;
    default:
        pc = JumpOnCond(e, 0);
        break;
    }
    Concat(e.f, pc);
}

void TFuncState::GoIfFalse(TExpDesc& e)
{
    int pc;
    DischargeVars(e);
    switch (e.kind) {
    case VNIL:
    case VFALSE:
        pc = NoJump;
        break;
    case VTRUE:
        pc = Jump();
        break;
    // A comparison already jumps when true, so it is used as it is.
    case VJMP:
        pc = e.info;
        break;
    default:
        pc = JumpOnCond(e, 1);
        break;
    }
    Concat(e.t, pc);
}

void TFuncState::CodeNot(TExpDesc& e)
{
    DischargeVars(e);
    switch (e.kind) {
    case VNIL:
    case VFALSE:
        e.kind = VTRUE;
        break;
    case VK:
    case VTRUE:
        e.kind = VFALSE;
        break;
    case VJMP:
        InvertJump(e);
        break;
    case VRELOCABLE:
    case VNONRELOC:
        Discharge2AnyReg(e);
        FreeExp(e);
        e.info = CodeABC(OP_NOT, 0, e.info, 0);
        e.kind = VRELOCABLE;
        break;
    default:
        break;
    }
    // Negation swaps what the true and false lists mean.
    std::swap(e.t, e.f);
}

void TFuncState::luaK_prefix(UnOpr op, TExpDesc& e)
{
    if (op == OPR_NOT) {
        CodeNot(e);
        return;
    }
    Exp2Val(e);
    // Unary minus on a number constant folds at compile time: -2 becomes NumberK(-2).
    if (e.kind == VK && mDraft.constants[e.info].kind == TConstant::Number) {
        e.info = NumberK(-mDraft.constants[e.info].number);
        return;
    }
    Exp2AnyReg(e);
    FreeExp(e);
    e.info = CodeABC(OP_UNM, 0, e.info, 0);
    e.kind = VRELOCABLE;
}

void TFuncState::luaK_infix(BinOpr op, TExpDesc& v)
{
    switch (op) {
    case OPR_AND:
        GoIfTrue(v);
        // For `and`, the true path falls through into the right operand, so only the false list is
        // kept.
        PatchToHere(v.t);
        v.t = NoJump;
        break;
    case OPR_OR:
        GoIfFalse(v);
        PatchToHere(v.f);
        v.f = NoJump;
        break;
    case OPR_CONCAT:
        Exp2NextReg(v); // operands must sit in consecutive registers
        break;
    default:
        Exp2RK(v);
        break;
    }
}

void TFuncState::codebinop(TExpDesc& res, BinOpr op, int o1, int o2)
{
    // Arithmetic opcodes follow OP_ADD in the same order as the BinOpr values up to OPR_POW.
    if (op <= OPR_POW) {
        res.info = CodeABC(static_cast<OpCode>(int(OP_ADD) + int(op)), 0, o1, o2);
        res.kind = VRELOCABLE;
        return;
    }
    static constexpr OpCode tests[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
    int cond = 1;
    // Example: a > b is emitted as LT with swapped operands and cond 1; for `~=`, EQ is emitted
    // with cond 0.
    if (op >= OPR_GT)
        std::swap(o1, o2); // a > b is b < a
    else if (op == OPR_NE)
        cond = 0;
    res.info = CondJump(tests[op - OPR_NE], cond, o1, o2);
    res.kind = VJMP;
}

void TFuncState::luaK_posfix(BinOpr op, TExpDesc& e1, TExpDesc& e2)
{
    switch (op) {
    case OPR_AND:
        DischargeVars(e2);
        // The result is e2, carrying e1's pending false jumps.
        Concat(e2.f, e1.f);
        e1 = e2;
        break;
    case OPR_OR:
        DischargeVars(e2);
        Concat(e2.t, e1.t);
        e1 = e2;
        break;
    case OPR_CONCAT:
        Exp2Val(e2);
        // Chained concatenations become one CONCAT over consecutive registers by lowering its B to
        // e1's register.
        if (e2.kind == VRELOCABLE && GetOpcode(InstructionOf(e2)) == OP_CONCAT) {
            // Extend the right operand's CONCAT down to e1's register.
            FreeExp(e1);
            SetArgB(InstructionOf(e2), e1.info);
            e1.kind = e2.kind;
            e1.info = e2.info;
        } else {
            Exp2NextReg(e2);
            FreeExp(e2);
            FreeExp(e1);
            e1.info = CodeABC(OP_CONCAT, 0, e1.info, e2.info);
            e1.kind = VRELOCABLE;
        }
        break;
    default: {
        int o1 = Exp2RK(e1);
        int o2 = Exp2RK(e2);
        FreeExp(e2);
        FreeExp(e1);
        codebinop(e1, op, o1, o2);
        break;
    }
    }
}

} // namespace lua
