// Blocks are tracked in a chain of BlockCnt records on the C++ stack. A loop
// body is a breakable block that collects two patch lists: `break' jumps,
// resolved to the loop's exit when the block is left, and `continue' jumps,
// resolved by each loop statement to its own re-test point (the moved
// condition of `while', the `until' condition, OP_FORLOOP or OP_TFORLOOP).
// Locals captured by closures mark their block, which then closes them with
// OP_CLOSE on the way out; jumps that leave such blocks early close them too.
#include "core/script/lua/src/parser.h"

#include "core/script/lua/src/object.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lua {

namespace {

// Longest `while' condition: it is copied behind the loop body.
constexpr int MaxExpWhile = 100;
// Loop numbers accepted after break and continue.
constexpr int MaxLoopNumber = 100;

// Binding strengths of one binary operator. `left' is compared with the caller's limit to decide
// whether the operator is taken at this level; `right' becomes the limit for its right operand. A
// right value below the left one makes the operator right associative: in a^b^c the right operand
// of the first ^ is parsed with limit 9, the second ^ has left 10 > 9, so it is absorbed and the
// result is a^(b^c). With + at {6,6}, a+b+c stops at the second + (6 is not > 6), giving (a+b)+c.
struct TPriority {
    uint8_t left;
    uint8_t right;
};

// Indexed by BinOpr.
constexpr TPriority Priorities[] = {
    {6, 6},  {6, 6}, {7, 7}, {7, 7},                 // + - * /
    {8, 8},  {8, 8}, {8, 8}, {8, 8},                 // & | << >>
    {10, 9}, {5, 4},                                 // ^ .. (right associative)
    {3, 3},  {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, // ~= == < <= > >=
    {2, 2},  {1, 1},                                 // and or
};
// The operand of a unary operator is parsed with this limit, so only binary operators whose left
// priority exceeds 8 bind into it. Only ^ (10) qualifies: -x^2 is -(x^2), while -x*y is (-x)*y,
// and -a&b is (-a)&b because & has left priority 8, which is not > 8.
constexpr int UNARY_PRIORITY = 8;

// OPR_NOBINOPR ends the operator loop in subexpr. The enumerators returned here index Priorities,
// so both must list the operators in the same order.
BinOpr getbinopr(int token)
{
    switch (token) {
    case '+':
        return OPR_ADD;
    case '-':
        return OPR_SUB;
    case '*':
        return OPR_MUL;
    case '/':
        return OPR_DIV;
    case '&':
        return OPR_BAND;
    case '|':
        return OPR_BOR;
    case TK_SHL:
        return OPR_SHL;
    case TK_SHR:
        return OPR_SHR;
    case '^':
        return OPR_POW;
    case TK_CONCAT:
        return OPR_CONCAT;
    case TK_NE:
        return OPR_NE;
    case TK_EQ:
        return OPR_EQ;
    case '<':
        return OPR_LT;
    case TK_LE:
        return OPR_LE;
    case '>':
        return OPR_GT;
    case TK_GE:
        return OPR_GE;
    case TK_AND:
        return OPR_AND;
    case TK_OR:
        return OPR_OR;
    default:
        return OPR_NOBINOPR;
    }
}

// Only `not' and minus are prefix operators; any other token is parsed by simpleexp.
UnOpr getunopr(int token)
{
    switch (token) {
    case TK_NOT:
        return OPR_NOT;
    case '-':
        return OPR_MINUS;
    default:
        return OPR_NOUNOPR;
    }
}

// Tokens that end a block. Chunk stops before them without consuming them, so the enclosing
// statement checks that the right one closes it. RetStat also uses this to recognise a `return'
// with no values.
bool BlockFollow(int token)
{
    switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
        return true;
    default:
        return false;
    }
}

// Scope bookkeeping of one block.
struct BlockCnt {
    // Enclosing block of the same function; the chain starts at TFuncScope::bl and ends at
    // nullptr.
    BlockCnt* previous = nullptr;
    // Jumps from `break' statements, patched by leaveblock to the first instruction after the
    // block.
    int breaklist = NoJump;
    // Jumps from `continue' statements. leaveblock does not patch these; each loop statement
    // patches them to its own re-test point.
    int continuelist = NoJump;
    // Locals occupy registers 0..NActVar()-1, so this is also the first register that OP_CLOSE
    // closes for this block.
    int nactvar = 0;          // active locals at block entry
    bool upval = false;       // a local of this block is captured by a closure
    bool isbreakable = false; // the body block of a loop
};

// Parser-side state of a function being compiled; `prev' links the
// enclosing functions, searched for upvalues.
struct TFuncScope {
    // The function state works on a draft owned by the caller. The scope itself lives on the C++
    // stack of Body or MainFunction, and mFn points at it while that function is parsed.
    TFuncScope(TLexer& lexer, TFuncScope* enclosing, TFuncDraft& draft) : fs(lexer, draft), prev(enclosing) {}
    TFuncState fs;
    TFuncScope* prev;
    BlockCnt* bl = nullptr;
    // Written above NActVar() by NewLocalVar before a variable becomes active; AdjustLocalVars
    // then raises the count over it.
    int actvar[MaxVars] = {};       // locVars index of each active local
    // Parallel to the draft's upvalueNames. Kind VLOCAL means a register of the enclosing
    // function, VUPVAL means an upvalue of the enclosing function. PushClosure turns these into
    // the pseudo-instructions that follow OP_CLOSURE.
    TExpDesc upvalues[MaxUpvalues]; // where each upvalue comes from
};

// State of one table constructor while its items are parsed. `na' keeps counting across flushes,
// so na-1 is the index of the last positional item stored so far, which SETLIST receives in Bx.
struct ConsControl {
    TExpDesc v;      // last list item read
    TExpDesc* t;     // the table
    int nh = 0;      // keyed items
    int na = 0;      // positional items
    int toStore = 0; // positional items waiting for a SETLIST
};

// Assignment targets, newest first. The list lives on the C++ stack frames of the recursive
// Assignment calls, and `prev' points to the target written to its left.
struct TLhsAssign {
    TLhsAssign* prev;
    TExpDesc v;
};

// Recursive-descent parser that emits code through the current TFuncState while reading tokens
// from the lexer.
class TParser {
public:
    // mFn and mFs stay null until MainFunction sets up the main function.
    explicit TParser(TLexer& lexer) : mLex(lexer) {}

    std::unique_ptr<TFuncDraft> MainFunction();

private:
    // Tokens.
    int Token() const { return mLex.Token(); }
    void Next() { mLex.Next(); }
    // Consumes the current token only when it equals `c'.
    bool TestNext(int c);
    void Check(int c);
    // `what' is the closing token, `who' the opening one, and `where' the line the opener was on.
    void CheckMatch(int what, int who, int where);
    [[noreturn]] void ErrorExpected(int token);
    [[noreturn]] void luaX_syntaxerror(std::string_view msg) { mLex.luaX_syntaxerror(msg); }
    // Fails only when `value' is strictly greater than `limit'; reaching the limit exactly is
    // accepted.
    void CheckLimit(int value, int limit, const char* what);
    std::string StrCheckName();
    // Counts nesting depth for Chunk and subexpr. The count is shared by all nested functions
    // because it lives in the parser.
    void EnterLevel();
    void LeaveLevel() { --mNestLevel; }

    // Variables and scopes.
    TLocVarDraft& LocVar(int i) { return mFs->Draft().locVars[mFn->actvar[i]]; }
    // `n' is the offset above the currently active variables. The new variable stays invisible to
    // name lookup until AdjustLocalVars activates it.
    void NewLocalVar(std::string name, int n);
    void AdjustLocalVars(int nvars);
    void RemoveVars(int toLevel);
    int IndexUpvalue(TFuncScope& fn, const std::string& name, const TExpDesc& v);
    void SingleVarAux(TFuncScope* fn, const std::string& name, TExpDesc& var, bool base);
    void SingleVar(TExpDesc& var, bool base);
    void enterblock(BlockCnt& bl, bool isbreakable);
    void leaveblock();
    void PushClosure(TFuncScope& func, std::unique_ptr<TFuncDraft> draft, TExpDesc& v);
    void CloseFunc();

    // Expressions.
    void CodeString(TExpDesc& e, const std::string& s) { e.Init(VK, mFs->StringK(s)); }
    void codewstring(TExpDesc& e, const std::u16string& s) { e.Init(VK, mFs->luaK_wstringK(s)); }
    void CheckName(TExpDesc& e) { CodeString(e, StrCheckName()); }
    void Field(TExpDesc& v);
    void Index(TExpDesc& v);
    void CloseListField(ConsControl& cc);
    void LastListField(ConsControl& cc);
    void ListField(ConsControl& cc);
    void RecField(ConsControl& cc);
    int SizeHint();
    void constructor(TExpDesc& t);
    void ParList();
    void Body(TExpDesc& e, bool needSelf, int line);
    int ExpList1(TExpDesc& v);
    void funcargs(TExpDesc& f);
    void PrefixExp(TExpDesc& v);
    void primaryexp(TExpDesc& v);
    void simpleexp(TExpDesc& v);
    // Returns the first binary operator it did not consume, so the caller can continue with it
    // without looking at the token again.
    BinOpr subexpr(TExpDesc& v, int limit);
    // Limit -1 accepts every binary operator, because every left priority is at least 1.
    void Expr(TExpDesc& v) { subexpr(v, -1); }
    void Exp1();

    // Statements.
    void Chunk();
    void Block();
    bool statement();
    void CheckConflict(TLhsAssign* lh, const TExpDesc& v);
    void Assignment(TLhsAssign* lh, int nvars);
    void AdjustAssign(int nvars, int nexps, TExpDesc& e);
    void Cond(TExpDesc& v);
    int LoopNumber();
    BlockCnt* FindLoop(int n, bool& upval);
    void breakstat();
    void continuestat();
    void whilestat(int line);
    void repeatstat(int line);
    void forbody(int base, int line, int nvars, bool isNumeric);
    void ForNum(const std::string& varName, int line);
    void ForList(const std::string& indexName);
    void ForStat(int line);
    void TestThenBlock(TExpDesc& v);
    void IfStat(int line);
    void LocalFunc();
    void LocalStat();
    bool FuncName(TExpDesc& v);
    void FuncStat(int line);
    void ExprStat();
    void RetStat();

    TLexer& mLex;
    // Innermost function being compiled; Body pushes a new one and CloseFunc pops it.
    TFuncScope* mFn = nullptr;
    TFuncState* mFs = nullptr; // &mFn->fs
    int mNestLevel = 0;
};

// ---- tokens ---------------------------------------------------------------

bool TParser::TestNext(int c)
{
    if (Token() != c)
        return false;
    Next();
    return true;
}

void TParser::ErrorExpected(int token)
{
    luaX_syntaxerror("`" + mLex.luaX_token2str(token) + "' expected");
}

void TParser::Check(int c)
{
    if (Token() != c)
        ErrorExpected(c);
    Next();
}

void TParser::CheckMatch(int what, int who, int where)
{
    if (TestNext(what))
        return;
    if (where == mLex.LineNumber())
        ErrorExpected(what);
    luaX_syntaxerror("`" + mLex.luaX_token2str(what) + "' expected (to close `" + mLex.luaX_token2str(who) +
                     "' at line " + std::to_string(where) + ")");
}

void TParser::CheckLimit(int value, int limit, const char* what)
{
    if (value > limit)
        luaX_syntaxerror(std::string("too many ") + what + " (limit=" + std::to_string(limit) + ")");
}

std::string TParser::StrCheckName()
{
    if (Token() != TK_NAME)
        luaX_syntaxerror("<name> expected");
    // The text is moved out before Next() replaces the current token, which is why the name is
    // read first.
    std::string name = std::move(mLex.Current().info.text);
    Next();
    return name;
}

void TParser::EnterLevel()
{
    // Pre-increment: a depth of exactly MaxParserLevel is allowed, and one more fails.
    if (++mNestLevel > MaxParserLevel)
        luaX_syntaxerror("too many syntax levels");
}

// ---- variables and scopes -------------------------------------------------

void TParser::NewLocalVar(std::string name, int n)
{
    TFuncState& fs = *mFs;
    // The slot used is NActVar()+n, so the check passes while that slot is at most MaxVars-1. It
    // fails once the last entry of actvar is already taken.
    CheckLimit(fs.NActVar() + n + 1, MaxVars, "local variables");
    auto& locVars = fs.Draft().locVars;
    // startPc and endPc start at 0 and are set later by AdjustLocalVars and RemoveVars.
    locVars.push_back(TLocVarDraft{std::move(name), 0, 0});
    mFn->actvar[fs.NActVar() + n] = static_cast<int>(locVars.size()) - 1;
}

void TParser::AdjustLocalVars(int nvars)
{
    TFuncState& fs = *mFs;
    // The count is raised first, and the loop then stamps the nvars newest slots. Going from 2 to
    // 5 active (nvars 3), it sets startPc of slots 2, 3 and 4 (5-3, 5-2, 5-1).
    fs.SetNActVar(fs.NActVar() + nvars);
    for (; nvars; --nvars)
        LocVar(fs.NActVar() - nvars).startPc = fs.Pc();
}

void TParser::RemoveVars(int toLevel)
{
    TFuncState& fs = *mFs;
    // Pops one variable at a time and records where its scope ends. The locVars entries stay in
    // the draft for debug information.
    while (fs.NActVar() > toLevel) {
        fs.SetNActVar(fs.NActVar() - 1);
        LocVar(fs.NActVar()).endPc = fs.Pc();
    }
}

// Upvalues are shared by source (kind and info), not by name. A second reference to the same
// enclosing local or upvalue returns the existing index. Names are pushed in step with `upvalues',
// so names.size() is the upvalue count.
int TParser::IndexUpvalue(TFuncScope& fn, const std::string& name, const TExpDesc& v)
{
    auto& names = fn.fs.Draft().upvalueNames;
    int nups = static_cast<int>(names.size());
    for (int i = 0; i < nups; ++i)
        if (fn.upvalues[i].kind == v.kind && fn.upvalues[i].info == v.info)
            return i;
    CheckLimit(nups + 1, MaxUpvalues, "upvalues");
    names.push_back(name);
    fn.upvalues[nups] = v;
    return nups;
}

// Searches the active locals of `fn', newest first so that the latest declaration shadows older
// ones, then the enclosing functions recursively. `base' is true only for the function where the
// name is used. The result is VLOCAL with a register, VUPVAL with an upvalue index, or VGLOBAL
// with a string constant of the base function.
void TParser::SingleVarAux(TFuncScope* fn, const std::string& name, TExpDesc& var, bool base)
{
    if (fn == nullptr) {
        // Past the outermost function the name is global; NoReg is replaced by the base level with
        // the name constant.
        var.Init(VGLOBAL, NoReg);
        return;
    }
    for (int i = fn->fs.NActVar() - 1; i >= 0; --i) {
        if (fn->fs.Draft().locVars[fn->actvar[i]].name == name) {
            var.Init(VLOCAL, i);
            // A match found with base false lies in an enclosing function and is being captured by
            // an inner closure.
            if (!base) {
                // Mark the block that declared the local: it must close it.
                BlockCnt* bl = fn->bl;
                // Walks out to the innermost block that was entered with at most `i' active
                // locals, which is the block that declared register i. With blocks entered at 0, 2
                // and 5 locals and i=3, the block at 5 is skipped and the block at 2 is marked.
                // When no block qualifies, nothing is marked.
                while (bl && bl->nactvar > i)
                    bl = bl->previous;
                if (bl)
                    bl->upval = true;
            }
            return;
        }
    }
    SingleVarAux(fn->prev, name, var, false);
    // Only the base level adds the name constant, because the constant belongs to the function
    // that reads the global.
    if (var.kind == VGLOBAL) {
        if (base)
            var.info = fn->fs.StringK(name);
    } else {
        // Here `var' still describes the source in the enclosing function, and that is the
        // description stored by IndexUpvalue before var is replaced by the local upvalue index. A
        // local two functions out thus becomes an upvalue of the middle function and then an
        // upvalue of the inner one that refers to the middle one.
        var.info = IndexUpvalue(*fn, name, var);
        var.kind = VUPVAL;
    }
}

void TParser::SingleVar(TExpDesc& var, bool base)
{
    SingleVarAux(mFn, StrCheckName(), var, base);
}

// Pushes `bl' onto the current function's chain. The caller owns the storage and must call
// leaveblock, in last-in first-out order, before `bl' goes out of scope.
void TParser::enterblock(BlockCnt& bl, bool isbreakable)
{
    bl.breaklist = NoJump;
    bl.continuelist = NoJump;
    bl.isbreakable = isbreakable;
    bl.nactvar = mFs->NActVar();
    bl.upval = false;
    bl.previous = mFn->bl;
    mFn->bl = &bl;
}

void TParser::leaveblock()
{
    TFuncState& fs = *mFs;
    BlockCnt* bl = mFn->bl;
    mFn->bl = bl->previous;
    // After RemoveVars, NActVar() equals bl->nactvar again, so the free register drops to the
    // block's entry level on the next lines.
    RemoveVars(bl->nactvar);
    if (bl->upval)
        fs.CodeABC(OP_CLOSE, bl->nactvar, 0, 0);
    fs.SetFreeReg(fs.NActVar());
    // Patched after the OP_CLOSE, so break jumps land past it; breakstat emits its own close when
    // one is needed.
    fs.PatchToHere(bl->breaklist);
}

// `func' is the child scope, already closed by CloseFunc. Ownership of its draft moves into this
// function's protos. The size is checked before the push so the new index fits in Bx. The closure
// is VRELOCABLE: its target register is filled in when the expression is placed.
void TParser::PushClosure(TFuncScope& func, std::unique_ptr<TFuncDraft> draft, TExpDesc& v)
{
    TFuncState& fs = *mFs;
    auto& protos = fs.Draft().protos;
    if (static_cast<int>(protos.size()) >= MaxArgBx)
        throw TSyntaxError{"constant table overflow", LUA_ERRRUN};
    int nups = static_cast<int>(draft->upvalueNames.size());
    protos.push_back(std::move(draft));
    v.Init(VRELOCABLE, fs.CodeABx(OP_CLOSURE, 0, static_cast<int>(protos.size()) - 1));
    // Each upvalue is described by a pseudo-instruction after the closure.
    for (int i = 0; i < nups; ++i) {
        // The pseudo-instructions must come right after OP_CLOSURE. OP_MOVE takes the value from a
        // register of this function, and OP_GETUPVAL from one of its upvalues.
        OpCode op = func.upvalues[i].kind == VLOCAL ? OP_MOVE : OP_GETUPVAL;
        fs.CodeABC(op, 0, func.upvalues[i].info, 0);
    }
}

// Ends the scope of every local at the current pc and emits a final return of no values (B=1
// encodes 0 results, as in RetStat). It then switches back to the enclosing function, or to null
// after the main one.
void TParser::CloseFunc()
{
    RemoveVars(0);
    mFs->CodeABC(OP_RETURN, 0, 1, 0);
    mFn = mFn->prev;
    mFs = mFn ? &mFn->fs : nullptr;
}

// ---- expressions ----------------------------------------------------------

void TParser::Field(TExpDesc& v)
{
    // The table must be in a register before Indexed combines it with the constant key.
    mFs->Exp2AnyReg(v);
    Next(); // the dot or colon
    TExpDesc key;
    CheckName(key);
    mFs->Indexed(v, key);
}

void TParser::Index(TExpDesc& v)
{
    Next(); // '['
    Expr(v);
    // Exp2Val leaves the key as a value without forcing it into a register; the caller chooses its
    // placement through Indexed or Exp2RK.
    mFs->Exp2Val(v);
    Check(']');
}

// Called before each new item. It places the previous positional item in the next register; the
// kind is VVOID at the start and after a keyed field, so nothing is placed then. Once
// FieldsPerFlush items are pending, they are stored and the free register returns to just above
// the table, reusing those registers.
void TParser::CloseListField(ConsControl& cc)
{
    if (cc.v.kind == VVOID)
        return;
    mFs->Exp2NextReg(cc.v);
    cc.v.kind = VVOID;
    if (cc.toStore == FieldsPerFlush) {
        mFs->CodeABx(OP_SETLIST, cc.t->info, cc.na - 1);
        cc.toStore = 0;
        mFs->SetFreeReg(cc.t->info + 1);
    }
}

// Runs after the closing brace. A trailing call is expanded to all its results and stored with
// OP_SETLISTO; otherwise the last pending value is placed and stored. toStore 0 means nothing is
// pending, for instance right after a flush or when there are only keyed items.
void TParser::LastListField(ConsControl& cc)
{
    if (cc.toStore == 0)
        return;
    if (cc.v.kind == VCALL) {
        mFs->SetCallReturns(cc.v, MultRet);
        mFs->CodeABx(OP_SETLISTO, cc.t->info, cc.na - 1);
    } else {
        if (cc.v.kind != VVOID)
            mFs->Exp2NextReg(cc.v);
        mFs->CodeABx(OP_SETLIST, cc.t->info, cc.na - 1);
    }
    mFs->SetFreeReg(cc.t->info + 1);
}

void TParser::ListField(ConsControl& cc)
{
    Expr(cc.v);
    // The check comes before the increment, so `na' can reach MaxArgBx but not exceed it.
    CheckLimit(cc.na, MaxArgBx, "items in a constructor");
    ++cc.na;
    ++cc.toStore;
}

void TParser::RecField(ConsControl& cc)
{
    TFuncState& fs = *mFs;
    // Registers used for the key and value are released afterwards by resetting to this level.
    int reg = fs.FreeReg();
    TExpDesc key, val;
    if (Token() == TK_NAME) {
        // Only name keys are counted in `nh'; the bracket form leaves it unchanged.
        CheckLimit(cc.nh, INT_MAX - 2, "items in a constructor");
        ++cc.nh;
        CheckName(key);
    } else {
        Index(key);
    }
    Check('=');
    fs.Exp2RK(key);
    Expr(val);
    int k = fs.Exp2RK(key);
    fs.CodeABC(OP_SETTABLE, cc.t->info, k, fs.Exp2RK(val));
    fs.SetFreeReg(reg);
}

// Reads an optional `&number' presize hint after the opening brace and returns 0 when it is
// absent.
int TParser::SizeHint()
{
    if (Token() != '&')
        return 0;
    Next();
    if (Token() != TK_NUMBER)
        luaX_syntaxerror("size expected following & (line " + std::to_string(mLex.LineNumber()) + ")");
    double n = mLex.Current().info.number;
    Next();
    // A hint only presizes the table. Larger hints than a constructor may
    // hold items are capped there: the encoded array size must stay within
    // an int when the VM decodes it, and the table still grows on demand.
    return n >= MaxArgBx ? MaxArgBx : static_cast<int>(n);
}

// Emits OP_NEWTABLE with zero sizes and fills in B and C only after all items are known. B is the
// array size encoded by luaO_int2fb, and C is luaO_log2(nh)+1.
void TParser::constructor(TExpDesc& t)
{
    TFuncState& fs = *mFs;
    int line = mLex.LineNumber();
    int pc = fs.CodeABC(OP_NEWTABLE, 0, 0, 0);
    ConsControl cc;
    cc.t = &t;
    t.Init(VRELOCABLE, pc);
    cc.v.Init(VVOID, 0);
    // Placing the table at the stack top makes positional items follow it in consecutive registers
    // from t->info+1.
    fs.Exp2NextReg(t); // fix it at the stack top
    Check('{');
    int hashHint = SizeHint();
    // The first hint is the hash size and an optional second one is the array size: in `{&8 &4
    // ...}' the hash hint is 8 and the array hint is 4.
    int arrayHint = Token() == '&' ? SizeHint() : 0;
    do {
        TestNext(';');
        // A separator directly before the brace is allowed and ends the list.
        if (Token() == '}')
            break;
        CloseListField(cc);
        switch (Token()) {
        case TK_NAME:
            // A name followed by `=' is a key; otherwise the name starts a positional expression
            // such as x.y or f().
            mLex.Lookahead();
            if (mLex.Ahead().token != '=')
                ListField(cc);
            else
                RecField(cc);
            break;
        case '[':
            RecField(cc);
            break;
        default:
            ListField(cc);
            break;
        }
    } while (TestNext(',') || TestNext(';'));
    CheckMatch('}', '{', line);
    LastListField(cc);
    // Each size is the larger of the counted items and the hint, e.g. 3 positional items with an
    // array hint of 10 give 10.
    int na = std::max(cc.na, arrayHint);
    int nh = std::max(cc.nh, hashHint);
    SetArgB(fs.Draft().code[pc], luaO_int2fb(static_cast<unsigned>(na)));
    SetArgC(fs.Draft().code[pc], luaO_log2(static_cast<unsigned>(nh)) + 1);
}

// Parameters become locals in registers 0 and up. `...' ends the list; it then adds a local `arg'
// after the parameter count has been recorded, so `arg' is not counted in numParams.
void TParser::ParList()
{
    TFuncState& fs = *mFs;
    int nparams = 0;
    bool dots = false;
    if (Token() != ')') {
        do {
            switch (Token()) {
            case TK_DOTS:
                dots = true;
                Next();
                break;
            case TK_NAME:
                NewLocalVar(StrCheckName(), nparams++);
                break;
            default:
                luaX_syntaxerror("<name> or `...' expected");
            }
        } while (!dots && TestNext(','));
    }
    AdjustLocalVars(nparams);
    CheckLimit(fs.NActVar(), MaxParams, "parameters");
    // Counted after activation, so a `self' added by Body is included in numParams.
    fs.Draft().numParams = fs.NActVar();
    fs.Draft().isVararg = dots;
    if (dots) {
        NewLocalVar("arg", 0);
        AdjustLocalVars(1);
    }
    // The free register of a new function is 0, so this reserves exactly one register per local.
    fs.ReserveRegs(fs.NActVar());
}

void TParser::Body(TExpDesc& e, bool needSelf, int line)
{
    auto draft = std::make_unique<TFuncDraft>();
    // The new scope is linked to the current one and made current. CloseFunc switches back before
    // PushClosure emits OP_CLOSURE into the enclosing function.
    TFuncScope fn(mLex, mFn, *draft);
    mFn = &fn;
    mFs = &fn.fs;
    draft->lineDefined = line;
    Check('(');
    if (needSelf) {
        NewLocalVar("self", 0);
        AdjustLocalVars(1);
    }
    ParList();
    Check(')');
    Chunk();
    CheckMatch(TK_END, TK_FUNCTION, line);
    CloseFunc();
    PushClosure(fn, std::move(draft), e);
}

// Every expression but the last is placed in consecutive registers. The last one is left pending
// so the caller can expand a call or truncate it. The return value counts the expressions and is
// at least 1.
int TParser::ExpList1(TExpDesc& v)
{
    int n = 1;
    Expr(v);
    while (TestNext(',')) {
        mFs->Exp2NextReg(v);
        Expr(v);
        ++n;
    }
    return n;
}

// `f' must already sit in a register (VNONRELOC) so the arguments can follow it.
void TParser::funcargs(TExpDesc& f)
{
    TFuncState& fs = *mFs;
    TExpDesc args;
    int line = mLex.LineNumber();
    switch (Token()) {
    case '(':
        // A `(' on a new line after a prefix expression is rejected, because `a' followed by
        // `(f)()' on the next line could also be read as two statements.
        if (line != mLex.LastLine())
            luaX_syntaxerror("ambiguous syntax (function call x new statement)");
        Next();
        if (Token() == ')') {
            args.kind = VVOID;
        } else {
            ExpList1(args);
            // A call as the last argument passes on all of its results.
            fs.SetCallReturns(args, MultRet);
        }
        CheckMatch(')', '(', line);
        break;
    case '{':
        constructor(args);
        break;
    case TK_STRING:
        CodeString(args, mLex.Current().info.text);
        Next();
        break;
    case TK_WSTRING:
        codewstring(args, mLex.Current().info.wide);
        Next();
        break;
    default:
        luaX_syntaxerror("function arguments expected");
    }
    int base = f.info; // f is VNONRELOC
    int nparams;
    if (args.kind == VCALL) {
        nparams = MultRet;
    } else {
        if (args.kind != VVOID)
            fs.Exp2NextReg(args);
        // Counts the registers above the function. With f in register 3 and arguments in 4 and 5,
        // FreeReg() is 6, so nparams is 2 and B is 3. C=2 requests one result.
        nparams = fs.FreeReg() - (base + 1);
    }
    f.Init(VCALL, fs.CodeABC(OP_CALL, base, nparams + 1, 2));
    fs.FixLine(line);
    // Only the function's slot, where the result arrives, stays reserved.
    fs.SetFreeReg(base + 1); // the call leaves one result (unless changed)
}

void TParser::PrefixExp(TExpDesc& v)
{
    switch (Token()) {
    case '(': {
        int line = mLex.LineNumber();
        Next();
        Expr(v);
        CheckMatch(')', '(', line);
        // Discharging turns a variable into a plain value, so the parenthesized expression no
        // longer refers to the variable itself.
        mFs->DischargeVars(v);
        return;
    }
    case TK_NAME:
        SingleVar(v, true);
        return;
    default:
        luaX_syntaxerror("unexpected symbol");
    }
}

void TParser::primaryexp(TExpDesc& v)
{
    TFuncState& fs = *mFs;
    PrefixExp(v);
    for (;;) {
        switch (Token()) {
        case '.':
            Field(v);
            break;
        case '[': {
            TExpDesc key;
            // The table is placed in a register before any code for the key is emitted.
            fs.Exp2AnyReg(v);
            Index(key);
            fs.Indexed(v, key);
            break;
        }
        case ':': {
            TExpDesc key;
            Next();
            CheckName(key);
            // Self prepares the method and its object in consecutive registers, so funcargs finds
            // the function in a register with the object as its first argument.
            fs.Self(v, key);
            funcargs(v);
            break;
        }
        case '(':
        case TK_STRING:
        case TK_WSTRING:
        case '{':
            // The function goes to the next register so its arguments land right after it.
            fs.Exp2NextReg(v);
            funcargs(v);
            break;
        default:
            return;
        }
    }
}

void TParser::simpleexp(TExpDesc& v)
{
    switch (Token()) {
    case TK_NUMBER:
        // Literal cases break to the shared Next() at the end. The constructor, function and
        // primaryexp cases consume their own tokens and return instead.
        v.Init(VK, mFs->NumberK(mLex.Current().info.number));
        break;
    case TK_STRING:
        CodeString(v, mLex.Current().info.text);
        break;
    case TK_WSTRING:
        v.Init(VK, mFs->luaK_wstringK(mLex.Current().info.wide));
        break;
    case TK_NIL:
        v.Init(VNIL, 0);
        break;
    case TK_TRUE:
        v.Init(VTRUE, 0);
        break;
    case TK_FALSE:
        v.Init(VFALSE, 0);
        break;
    case '{':
        constructor(v);
        return;
    case TK_FUNCTION:
        Next();
        Body(v, false, mLex.LineNumber());
        return;
    default:
        primaryexp(v);
        return;
    }
    Next();
}

// Precedence climbing. For a+b*c with limit -1, `+' (6 > -1) parses its right side with limit 6;
// `*' (7 > 6) is absorbed there, giving a+(b*c). For a*b+c, the right side of `*' (limit 7) stops
// at `+' and returns it; the outer loop then takes `+' (6 > -1), giving (a*b)+c.
BinOpr TParser::subexpr(TExpDesc& v, int limit)
{
    EnterLevel();
    UnOpr uop = getunopr(Token());
    if (uop != OPR_NOUNOPR) {
        Next();
        subexpr(v, UNARY_PRIORITY);
        mFs->luaK_prefix(uop, v);
    } else {
        simpleexp(v);
    }
    BinOpr op = getbinopr(Token());
    while (op != OPR_NOBINOPR && Priorities[op].left > limit) {
        TExpDesc v2;
        Next();
        // Lets the code generator prepare the left operand before any code for the right operand
        // is emitted.
        mFs->luaK_infix(op, v);
        BinOpr nextOp = subexpr(v2, Priorities[op].right);
        mFs->luaK_posfix(op, v, v2);
        op = nextOp;
    }
    LeaveLevel();
    return op;
}

void TParser::Exp1()
{
    TExpDesc e;
    Expr(e);
    mFs->Exp2NextReg(e);
}

// ---- statements -----------------------------------------------------------

void TParser::Chunk()
{
    EnterLevel();
    bool isLast = false;
    // A statement that must be last (return, break, continue) ends the loop. Any statement after
    // it then fails the enclosing end or <eof> check.
    while (!isLast && !BlockFollow(Token())) {
        isLast = statement();
        TestNext(';');
        // Frees the temporaries of the statement; only registers held by active locals remain in
        // use.
        mFs->SetFreeReg(mFs->NActVar());
    }
    LeaveLevel();
}

void TParser::Block()
{
    BlockCnt bl;
    enterblock(bl, false);
    Chunk();
    leaveblock();
}

void TParser::CheckConflict(TLhsAssign* lh, const TExpDesc& v)
{
    // A local assigned in the list may be the table or key of an indexed
    // target further left; those use a copy taken before any store.
    TFuncState& fs = *mFs;
    // The register the copy will go to. info is the table register of an indexed target, and aux
    // is its key.
    int extra = fs.FreeReg();
    bool conflict = false;
    for (; lh; lh = lh->prev) {
        if (lh->v.kind != VINDEXED)
            continue;
        // In `a[i], i = 1, 2' the targets are stored from last to first, so i is assigned before
        // a[i]. The indexed target is redirected to the copy, which still holds the old i.
        if (lh->v.info == v.info) {
            conflict = true;
            lh->v.info = extra;
        }
        if (lh->v.aux == v.info) {
            conflict = true;
            lh->v.aux = extra;
        }
    }
    if (conflict) {
        fs.CodeABC(OP_MOVE, fs.FreeReg(), v.info, 0);
        fs.ReserveRegs(1);
    }
}

// Makes the values fill exactly nvars registers. With 3 targets and 1 call, extra is 3: two
// registers are reserved and the call returns 3 values. With 1 target and 2 expressions ending in
// a call, extra is 0 and the call returns nothing. With 3 targets and 1 plain value, two registers
// are set to nil.
void TParser::AdjustAssign(int nvars, int nexps, TExpDesc& e)
{
    TFuncState& fs = *mFs;
    int extra = nvars - nexps;
    if (e.kind == VCALL) {
        ++extra; // the call itself
        if (extra <= 0)
            extra = 0;
        else
            fs.ReserveRegs(extra - 1);
        fs.SetCallReturns(e, extra);
    } else {
        if (e.kind != VVOID)
            fs.Exp2NextReg(e);
        if (extra > 0) {
            int reg = fs.FreeReg();
            fs.ReserveRegs(extra);
            fs.LoadNil(reg, extra);
        }
    }
}

void TParser::Assignment(TLhsAssign* lh, int nvars)
{
    // Only kinds from VLOCAL through VINDEXED can be assigned; this relies on the order of the
    // enum.
    if (lh->v.kind < VLOCAL || lh->v.kind > VINDEXED)
        luaX_syntaxerror("syntax error");
    TExpDesc e;
    if (TestNext(',')) {
        // Every target needs a register for its value in the end, so a list
        // this long can never compile; stop before recursing deeper.
        if (nvars >= MaxStack)
            luaX_syntaxerror("function or expression too complex");
        TLhsAssign nv;
        nv.prev = lh;
        primaryexp(nv.v);
        if (nv.v.kind == VLOCAL)
            CheckConflict(lh, nv.v);
        Assignment(&nv, nvars + 1);
    } else {
        Check('=');
        int nexps = ExpList1(e);
        // When the counts differ, all values are placed in consecutive registers, and surplus
        // values are dropped by lowering the free register.
        if (nexps != nvars) {
            AdjustAssign(nvars, nexps, e);
            if (nexps > nvars)
                mFs->SetFreeReg(mFs->FreeReg() - (nexps - nvars));
        } else {
            // When the counts match, the last expression, truncated to one value if it is a call,
            // is stored directly into the last target without passing through the top register.
            mFs->SetCallReturns(e, 1);
            mFs->StoreVar(lh->v, e);
            return;
        }
    }
    e.Init(VNONRELOC, mFs->FreeReg() - 1); // the value for this target
    mFs->StoreVar(lh->v, e);
}

void TParser::Cond(TExpDesc& v)
{
    Expr(v);
    // A literal nil is handled as false. GoIfTrue leaves v.f as the jumps taken when the condition
    // fails, and true jumps fall through to the code that follows; callers then patch v.f.
    if (v.kind == VNIL)
        v.kind = VFALSE;
    mFs->GoIfTrue(v);
    mFs->PatchToHere(v.t);
}

int TParser::LoopNumber()
{
    // Without a number the innermost loop is meant; `break 2' leaves two loops.
    if (Token() != TK_NUMBER)
        return 1;
    double n = mLex.Current().info.number;
    Next();
    // Fractions such as 1.5 are rejected, then anything outside 1..MaxLoopNumber.
    if (n != std::floor(n))
        luaX_syntaxerror("loop block number must be integer");
    if (n < 1 || n > MaxLoopNumber)
        luaX_syntaxerror("loop block number out of range");
    return static_cast<int>(n);
}

// Walks outward through this function's blocks and stops at the n-th loop body. Along the way it
// records whether any non-loop block it passes has captured locals. Each loop statement parses its
// body with Block() inside the loop block, so the body's locals sit in such a non-loop block. It
// returns null when fewer than n loops enclose the statement.
BlockCnt* TParser::FindLoop(int n, bool& upval)
{
    upval = false;
    BlockCnt* bl = mFn->bl;
    for (; bl; bl = bl->previous) {
        if (bl->isbreakable) {
            if (--n == 0)
                break;
        } else {
            upval |= bl->upval;
        }
    }
    return bl;
}

void TParser::breakstat()
{
    Next();
    int n = LoopNumber();
    bool upval;
    BlockCnt* bl = FindLoop(n, upval);
    if (!bl)
        luaX_syntaxerror("no loop to break");
    if (upval)
        mFs->CodeABC(OP_CLOSE, bl->nactvar, 0, 0);
    // Added to the loop block's breaklist; leaveblock of that block patches it to the loop exit.
    mFs->Concat(bl->breaklist, mFs->Jump());
}

void TParser::continuestat()
{
    // Closes captured locals exactly as break does: the jump skips the
    // OP_CLOSE at the end of the body, and each iteration must see fresh
    // variables.
    Next();
    int n = LoopNumber();
    bool upval;
    BlockCnt* bl = FindLoop(n, upval);
    if (!bl)
        luaX_syntaxerror("no loop to continue");
    if (upval)
        mFs->CodeABC(OP_CLOSE, bl->nactvar, 0, 0);
    mFs->Concat(bl->continuelist, mFs->Jump());
}

void TParser::whilestat(int line)
{
    // The condition is compiled first, then moved behind the body so each
    // iteration runs one conditional jump.
    TFuncState& fs = *mFs;
    Next();
    // Layout: a jump to the condition, the body, then the condition, whose true jumps lead back to
    // the body and whose false jumps leave the loop.
    int whileInit = fs.Jump();
    int expInit = fs.GetLabel();
    TExpDesc v;
    Expr(v);
    // A constant condition, such as `while 1', is handled as true.
    if (v.kind == VK)
        v.kind = VTRUE;
    int lineExp = mLex.LineNumber();
    fs.GoIfFalse(v);
    // Jumps still pending at the end of the condition are folded into v.f before the code is cut
    // out, so they move with it.
    fs.Concat(v.f, fs.TakePendingJumps());
    int sizeExp = fs.Pc() - expInit;
    if (sizeExp > MaxExpWhile)
        luaX_syntaxerror("`while' condition too complex");
    auto& code = fs.Draft().code;
    // The condition's instructions are saved and removed from both code and line info. The body is
    // then emitted from expInit, where the condition had been.
    std::vector<Instruction> saved(code.begin() + expInit, code.end());
    code.resize(expInit);
    fs.Draft().lineInfo.resize(expInit);
    BlockCnt bl;
    enterblock(bl, true);
    Check(TK_DO);
    int blockInit = fs.GetLabel();
    Block();
    // The initial jump and every `continue' now target the re-emitted condition.
    fs.PatchToHere(whileInit);
    fs.PatchToHere(bl.continuelist);
    // The jump lists hold absolute pcs inside the moved code; relative offsets within it stay
    // valid because the code moves as a whole. With expInit 10 and the body ending at pc 25, shift
    // is 15, so a false jump at 12 becomes 27.
    int shift = fs.Pc() - expInit;
    if (v.t != NoJump)
        v.t += shift;
    if (v.f != NoJump)
        v.f += shift;
    for (Instruction i : saved)
        fs.Code(i, lineExp);
    CheckMatch(TK_END, TK_WHILE, line);
    // The block is left after the condition is emitted, so break jumps land past the condition, at
    // the loop exit.
    leaveblock();
    fs.PatchList(v.t, blockInit);
    fs.PatchToHere(v.f);
}

void TParser::repeatstat(int line)
{
    TFuncState& fs = *mFs;
    int repeatInit = fs.GetLabel();
    BlockCnt bl;
    enterblock(bl, true);
    Next();
    Block();
    // `continue' jumps to the `until' test.
    fs.PatchToHere(bl.continuelist);
    CheckMatch(TK_UNTIL, TK_REPEAT, line);
    TExpDesc v;
    Cond(v);
    // A failed test jumps back to the start of the body; leaving the block afterwards makes breaks
    // land past the test.
    fs.PatchList(v.f, repeatInit);
    leaveblock();
}

// The caller has just emitted a jump: the plain jump after OP_SUB for numeric loops, or
// OP_TFORPREP for generic ones. It sits at prep-1 and is patched to the loop instruction emitted
// after the body.
void TParser::forbody(int base, int line, int nvars, bool isNumeric)
{
    TFuncState& fs = *mFs;
    AdjustLocalVars(nvars);
    Check(TK_DO);
    BlockCnt bl;
    enterblock(bl, true);
    int prep = fs.GetLabel();
    Block();
    fs.PatchToHere(bl.continuelist);
    fs.PatchToHere(prep - 1); // the preparation jumps to the loop test
    int endFor =
        isNumeric ? fs.CodeAsBx(OP_FORLOOP, base, NoJump) : fs.CodeABC(OP_TFORLOOP, base, 0, nvars - 3);
    fs.FixLine(line); // the loop instruction belongs to the `for' line
    // OP_FORLOOP jumps back to the body start itself; OP_TFORLOOP is followed by a separate jump
    // back.
    fs.PatchList(isNumeric ? endFor : fs.Jump(), prep);
    leaveblock();
}

void TParser::ForNum(const std::string& varName, int line)
{
    TFuncState& fs = *mFs;
    // The loop variable, limit and step occupy base, base+1 and base+2.
    int base = fs.FreeReg();
    NewLocalVar(varName, 0);
    NewLocalVar("(for limit)", 1);
    NewLocalVar("(for step)", 2);
    Check('=');
    Exp1();
    Check(',');
    Exp1();
    if (TestNext(',')) {
        Exp1();
    } else {
        fs.CodeABx(OP_LOADK, fs.FreeReg(), fs.NumberK(1));
        fs.ReserveRegs(1);
    }
    // Start one step early: the loop instruction adds the step first.
    fs.CodeABC(OP_SUB, fs.FreeReg() - 3, fs.FreeReg() - 3, fs.FreeReg() - 1);
    // Jump to the loop test, patched by forbody.
    fs.Jump();
    forbody(base, line, 3, true);
}

void TParser::ForList(const std::string& indexName)
{
    TFuncState& fs = *mFs;
    int nvars = 0;
    int base = fs.FreeReg();
    // The hidden generator and state come first, then the user variables, starting with the one
    // named before `in'.
    NewLocalVar("(for generator)", nvars++);
    NewLocalVar("(for state)", nvars++);
    NewLocalVar(indexName, nvars++);
    while (TestNext(','))
        NewLocalVar(StrCheckName(), nvars++);
    Check(TK_IN);
    int line = mLex.LineNumber();
    TExpDesc e;
    int nexps = ExpList1(e);
    // The expression list fills all nvars registers: `for k, v in pairs(t)' has nvars 4, so the
    // single call is asked for 4 results.
    AdjustAssign(nvars, nexps, e);
    fs.CheckStack(3); // room to call the generator
    fs.CodeAsBx(OP_TFORPREP, base, NoJump);
    forbody(base, line, nvars, false);
}

void TParser::ForStat(int line)
{
    // Holds the hidden and user loop variables so they are removed after the loop. The breakable
    // block is entered later, in forbody.
    BlockCnt bl; // scope of the loop variables
    enterblock(bl, false);
    Next();
    std::string varName = StrCheckName();
    switch (Token()) {
    case '=':
        ForNum(varName, line);
        break;
    case ',':
    case TK_IN:
        ForList(varName);
        break;
    default:
        luaX_syntaxerror("`=' or `in' expected");
    }
    CheckMatch(TK_END, TK_FOR, line);
    leaveblock();
}

void TParser::TestThenBlock(TExpDesc& v)
{
    Next(); // IF or ELSEIF
    // v.f is left pending as the jumps taken when the condition fails.
    Cond(v);
    Check(TK_THEN);
    Block();
}

// Each branch except the last ends with a jump added to escapeList, and the previous condition's
// false jumps are patched to the next test. Without `else', the last false list joins the escapes.
// For `if a then A elseif b then B end' the layout is: A, jump to exit; test b; B; then the exit.
void TParser::IfStat(int line)
{
    TFuncState& fs = *mFs;
    TExpDesc v;
    int escapeList = NoJump;
    TestThenBlock(v);
    while (Token() == TK_ELSEIF) {
        fs.Concat(escapeList, fs.Jump());
        fs.PatchToHere(v.f);
        TestThenBlock(v);
    }
    if (Token() == TK_ELSE) {
        fs.Concat(escapeList, fs.Jump());
        fs.PatchToHere(v.f);
        Next(); // after the patch, for correct line info
        Block();
    } else {
        fs.Concat(escapeList, v.f);
    }
    fs.PatchToHere(escapeList);
    CheckMatch(TK_END, TK_IF, line);
}

void TParser::LocalFunc()
{
    TFuncState& fs = *mFs;
    NewLocalVar(StrCheckName(), 0);
    TExpDesc v, b;
    // The local is activated before its body is parsed, so the function can refer to itself as an
    // upvalue.
    v.Init(VLOCAL, fs.FreeReg());
    fs.ReserveRegs(1);
    AdjustLocalVars(1);
    Body(b, false, mLex.LineNumber());
    fs.StoreVar(v, b);
    // Debug information sees the variable only from here on.
    LocVar(fs.NActVar() - 1).startPc = fs.Pc();
}

void TParser::LocalStat()
{
    int nvars = 0;
    int nexps;
    TExpDesc e;
    // The variables are created first but activated only after the expressions, so `local a, b =
    // b, a' reads the names of the enclosing scope.
    do {
        NewLocalVar(StrCheckName(), nvars++);
    } while (TestNext(','));
    if (TestNext('=')) {
        nexps = ExpList1(e);
    } else {
        e.kind = VVOID;
        nexps = 0;
    }
    // Pads missing values with nil or truncates a final call, so exactly nvars registers hold the
    // new locals.
    AdjustAssign(nvars, nexps, e);
    AdjustLocalVars(nvars);
}

bool TParser::FuncName(TExpDesc& v)
{
    bool needSelf = false;
    SingleVar(v, true);
    // In `function a.b.c:m()' each dot adds an index. A single colon may follow at the end; it
    // adds the key `m' and makes Body declare `self'.
    while (Token() == '.')
        Field(v);
    if (Token() == ':') {
        needSelf = true;
        Field(v);
    }
    return needSelf;
}

void TParser::FuncStat(int line)
{
    Next();
    TExpDesc v, b;
    bool needSelf = FuncName(v);
    Body(b, needSelf, line);
    mFs->StoreVar(v, b);
    mFs->FixLine(line); // the definition happens on the first line
}

void TParser::ExprStat()
{
    TLhsAssign v;
    primaryexp(v.v);
    // A call used as a statement; any other primary expression must begin an assignment.
    if (v.v.kind == VCALL) {
        mFs->SetCallReturns(v.v, 0); // a call statement uses no results
    } else {
        v.prev = nullptr;
        Assignment(&v, 1);
    }
}

void TParser::RetStat()
{
    TFuncState& fs = *mFs;
    TExpDesc e;
    int first;
    int nret;
    Next();
    // With no values, B is 1 (nret+1).
    if (BlockFollow(Token()) || Token() == ';') {
        first = nret = 0;
    } else {
        nret = ExpList1(e);
        if (e.kind == VCALL) {
            fs.SetCallReturns(e, MultRet);
            // A single call is turned into a tail call. With several expressions ending in a call,
            // the values run from the first free register above the locals up to the top.
            if (nret == 1)
                SetOpcode(fs.InstructionOf(e), OP_TAILCALL);
            first = fs.NActVar();
            nret = MultRet;
        } else if (nret == 1) {
            // A single value may stay in its own register, such as a local's, without being
            // copied.
            first = fs.Exp2AnyReg(e);
        } else {
            fs.Exp2NextReg(e); // values must be on the stack
            first = fs.NActVar();
        }
    }
    // B encodes the count plus one: `return a, b' gives B=3, and MultRet+1 means all values up to
    // the top.
    fs.CodeABC(OP_RETURN, first, nret + 1, 0);
}

// Returns true for the statements that must be the last in their block.
bool TParser::statement()
{
    int line = mLex.LineNumber();
    switch (Token()) {
    case TK_IF:
        IfStat(line);
        return false;
    case TK_WHILE:
        whilestat(line);
        return false;
    case TK_DO:
        Next();
        Block();
        CheckMatch(TK_END, TK_DO, line);
        return false;
    case TK_FOR:
        ForStat(line);
        return false;
    case TK_REPEAT:
        repeatstat(line);
        return false;
    case TK_FUNCTION:
        FuncStat(line);
        return false;
    case TK_LOCAL:
        Next();
        if (TestNext(TK_FUNCTION))
            LocalFunc();
        else
            LocalStat();
        return false;
    case TK_RETURN:
        RetStat();
        return true;
    case TK_BREAK:
        breakstat();
        return true;
    case TK_CONTINUE:
        continuestat();
        return true;
    default:
        ExprStat();
        return false;
    }
}

std::unique_ptr<TFuncDraft> TParser::MainFunction()
{
    auto draft = std::make_unique<TFuncDraft>();
    // The main function has no enclosing scope, so free names that are not locals resolve to
    // globals.
    TFuncScope fn(mLex, nullptr, *draft);
    mFn = &fn;
    mFs = &fn.fs;
    // Loads the first token; every parse step expects the current token to be loaded already.
    Next(); // first token
    Chunk();
    if (Token() != TK_EOS)
        luaX_syntaxerror("<eof> expected");
    CloseFunc();
    return draft;
}

} // namespace

std::unique_ptr<TFuncDraft> ParseToDraft(TZio& z, const std::string& chunkName)
{
    // The source is marked wide when it is not wide already, before the lexer is created over it.
    // The lexer and parser exist only for this call, and the finished draft is handed to the
    // caller.
    if (!z.IsWide())
        z.MarkWideSource();
    TLexer lexer(z, chunkName);
    TParser parser(lexer);
    return parser.MainFunction();
}

} // namespace lua
