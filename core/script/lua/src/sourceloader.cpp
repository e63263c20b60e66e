// The loader's side of the parser: runs the parse and turns its plain-data
// result into runtime prototypes, raising errors the runtime's way.
#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/parser.h"
#include "core/script/lua/src/stringtable.h"

#include <algorithm>
#include <new>

namespace lua {

namespace {

// Interns s by its size rather than by strlen, so embedded zero bytes are kept.
TString* NewString(lua_State* L, const std::string& s)
{
    return luaS_newlstr(L, s.data(), s.size());
}

// Arrays are allocated at their final size and their size fields set at
// once, so a memory error half way leaves a prototype the collector can free.
Proto* BuildProto(lua_State* L, const TFuncDraft& d, TString* source)
{
    Proto* f = luaF_newproto(L);
    f->source = source;
    f->lineDefined = d.lineDefined;
    f->nups = static_cast<lu_byte>(d.upvalueNames.size());
    f->numparams = static_cast<lu_byte>(d.numParams);
    f->is_vararg = d.isVararg ? 1 : 0;
    f->maxstacksize = static_cast<lu_byte>(d.maxStackSize);

    int n = static_cast<int>(d.code.size());
    f->code = luaM_newvector<Instruction>(L, n);
    f->sizecode = n;
    std::copy(d.code.begin(), d.code.end(), f->code);
    f->lineinfo = luaM_newvector<int>(L, n);
    f->sizelineinfo = n;
    std::copy(d.lineInfo.begin(), d.lineInfo.end(), f->lineinfo);

    n = static_cast<int>(d.constants.size());
    f->k = luaM_newvector<Value>(L, n);
    f->sizek = n;
    // Every slot is nil before any string is interned, so if an allocation fails part way the
    // collector finds only nils and finished constants, never uninitialised values.
    for (int i = 0; i < n; ++i)
        setnilvalue(&f->k[i]);
    for (int i = 0; i < n; ++i) {
        const TConstant& k = d.constants[i];
        switch (k.kind) {
        // A nil constant keeps the nil set above.
        case TConstant::Nil:
            break;
        case TConstant::Number:
            setnvalue(&f->k[i], k.number);
            break;
        case TConstant::String:
            setsvalue(&f->k[i], NewString(L, k.text));
            break;
        case TConstant::WString:
            setsvalue(&f->k[i],
                      luaS_newlwstr(L, reinterpret_cast<const wchar16*>(k.wide.data()), k.wide.size()));
            break;
        }
    }

    n = static_cast<int>(d.locVars.size());
    f->locvars = luaM_newvector<LocVar>(L, n);
    f->sizelocvars = n;
    // Names are left null in a first pass and interned in a second, so a failed allocation leaves
    // no uninitialised pointer in the array.
    for (int i = 0; i < n; ++i)
        f->locvars[i] = LocVar{nullptr, d.locVars[i].startPc, d.locVars[i].endPc};
    for (int i = 0; i < n; ++i)
        f->locvars[i].varname = NewString(L, d.locVars[i].name);

    n = static_cast<int>(d.upvalueNames.size());
    f->upvalues = luaM_newvector<TString*>(L, n);
    f->sizeupvalues = n;
    // Nulled first, as the local names are.
    for (int i = 0; i < n; ++i)
        f->upvalues[i] = nullptr;
    for (int i = 0; i < n; ++i)
        f->upvalues[i] = NewString(L, d.upvalueNames[i]);

    n = static_cast<int>(d.protos.size());
    f->p = luaM_newvector<Proto*>(L, n);
    f->sizep = n;
    for (int i = 0; i < n; ++i)
        f->p[i] = nullptr;
    // Nested functions are built depth first and share the chunk's source string.
    for (int i = 0; i < n; ++i)
        f->p[i] = BuildProto(L, *d.protos[i], source);
    return f;
}

} // namespace

Proto* luaY_parser(lua_State* L, TZio* z, const char* chunkName)
{
    std::unique_ptr<TFuncDraft> draft;
    std::string error;
    int status = 0;
    try {
        // Parse errors arrive as C++ exceptions: a TSyntaxError carries a message and a status,
        // and bad_alloc becomes LUA_ERRMEM with no message.
        draft = ParseToDraft(*z, chunkName);
    } catch (TSyntaxError& e) {
        error = std::move(e.message);
        status = e.status;
    } catch (const std::bad_alloc&) {
        status = LUA_ERRMEM;
    }
    // Raised outside the handlers: the runtime's own error unwinds from here.
    if (status == LUA_ERRMEM)
        luaD_throw(L, LUA_ERRMEM);
    if (status == LUA_ERRSYNTAX)
        luaD_syntaxerror(L, "%s", error.c_str());
    // Any other status a TSyntaxError carries: its message is pushed as the error value and thrown
    // with that status.
    if (status != 0) {
        setsvalue(L->top, NewString(L, error));
        incr_top(L);
        luaD_throw(L, status);
    }
    // Only reached with status 0, so draft is set; the chunk name is interned once as the source
    // of every prototype built from it.
    return BuildProto(L, *draft, luaS_new(L, chunkName));
}

void luaX_init(lua_State* L)
{
    // reserved holds the token index plus one, so 0 marks an ordinary string; fixing keeps the
    // words interned for the state's whole life.
    for (int i = 0; i < NumReserved; ++i) {
        TString* ts = luaS_new(L, TokenTexts[i]);
        luaS_fix(ts);
        ts->reserved = static_cast<lu_byte>(i + 1);
    }
}

} // namespace lua
