#pragma once
// Values and collectable objects of the runtime.
//
// A Value is a tagged union: tt is one of the LUA_T* tags of lua.h (or
// TagProto/TagUpval inside the runtime). Collectable objects (tag >= 4) start
// with the GCObject header and live on the collector's lists; every object is
// allocated through luaM_* so the block count stays exact.
//
// TString holds both string kinds: tag LUA_TSTRING with len bytes plus a zero
// byte, or tag LUA_TWSTRING with len 16-bit units plus a zero unit. Both are
// interned in the one global string table, so identity is equality within a
// kind and a narrow string never equals a wide one.
//
// Proto is a compiled function. Its arrays are allocated through luaM_* and
// each size field is the allocated count (line info: one entry per
// instruction), which is what freeing relies on.

#include "core/script/lua/include/lua.h"
#include "core/script/lua/src/opcodes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace lua {

using lu_byte = uint8_t;
using lu_mem = size_t;
using wchar16 = uint16_t;

// Internal tags: never visible through lua_type.
inline constexpr int TagProto = 10;
inline constexpr int TagUpval = 11;
// Highest tag of a script value.
inline constexpr int NumTags = LUA_TWSTRING;
// Slots of the per-type metatable array: tags 0 to 10.
inline constexpr int NumTypeMeta = 11;

struct GCObject {
    GCObject* next;
    lu_byte tt;
    lu_byte marked;
};

struct TString;
struct Table;
struct Closure;
struct Udata;
struct Proto;
struct UpVal;

union GCValue {
    GCObject* gc;
    void* p;
    double n;
    int b;
};

struct Value {
    GCValue value;
    int tt;
};

using StkId = Value*;

inline bool iscollectable(const Value* o)
{
    return o->tt >= LUA_TSTRING;
}
inline int ttype(const Value* o)
{
    return o->tt;
}
inline bool ttisnil(const Value* o)
{
    return o->tt == LUA_TNIL;
}
inline bool ttisnumber(const Value* o)
{
    return o->tt == LUA_TNUMBER;
}
inline bool ttisstring(const Value* o)
{
    return o->tt == LUA_TSTRING;
}
inline bool ttiswstring(const Value* o)
{
    return o->tt == LUA_TWSTRING;
}
inline bool ttistable(const Value* o)
{
    return o->tt == LUA_TTABLE;
}
inline bool ttisfunction(const Value* o)
{
    return o->tt == LUA_TFUNCTION;
}
inline bool ttisboolean(const Value* o)
{
    return o->tt == LUA_TBOOLEAN;
}
inline bool ttisuserdata(const Value* o)
{
    return o->tt == LUA_TUSERDATA;
}
inline bool ttisthread(const Value* o)
{
    return o->tt == LUA_TTHREAD;
}
inline bool ttislightuserdata(const Value* o)
{
    return o->tt == LUA_TLIGHTUSERDATA;
}

inline GCObject* gcvalue(const Value* o)
{
    return o->value.gc;
}
inline double nvalue(const Value* o)
{
    return o->value.n;
}
inline int bvalue(const Value* o)
{
    return o->value.b;
}
inline void* pvalue(const Value* o)
{
    return o->value.p;
}
inline TString* tsvalue(const Value* o)
{
    return reinterpret_cast<TString*>(o->value.gc);
}
inline Table* hvalue(const Value* o)
{
    return reinterpret_cast<Table*>(o->value.gc);
}
inline Closure* clvalue(const Value* o)
{
    return reinterpret_cast<Closure*>(o->value.gc);
}
inline Udata* uvalue(const Value* o)
{
    return reinterpret_cast<Udata*>(o->value.gc);
}
inline lua_State* thvalue(const Value* o)
{
    return reinterpret_cast<lua_State*>(o->value.gc);
}
inline Proto* ptvalue(const Value* o)
{
    return reinterpret_cast<Proto*>(o->value.gc);
}

// False only for nil and false.
inline bool l_isfalse(const Value* o)
{
    return o->tt == LUA_TNIL || (o->tt == LUA_TBOOLEAN && o->value.b == 0);
}

inline void setnilvalue(Value* o)
{
    o->tt = LUA_TNIL;
}
inline void setnvalue(Value* o, double x)
{
    o->tt = LUA_TNUMBER;
    o->value.n = x;
}
inline void setbvalue(Value* o, int x)
{
    o->tt = LUA_TBOOLEAN;
    o->value.b = x;
}
inline void setpvalue(Value* o, void* x)
{
    o->tt = LUA_TLIGHTUSERDATA;
    o->value.p = x;
}
inline void setgcvalue(Value* o, void* x, int tt)
{
    o->tt = tt;
    o->value.gc = static_cast<GCObject*>(x);
}
inline void sethvalue(Value* o, Table* x)
{
    setgcvalue(o, x, LUA_TTABLE);
}
inline void setclvalue(Value* o, Closure* x)
{
    setgcvalue(o, x, LUA_TFUNCTION);
}
inline void setuvalue(Value* o, Udata* x)
{
    setgcvalue(o, x, LUA_TUSERDATA);
}
inline void setthvalue(Value* o, lua_State* x)
{
    setgcvalue(o, x, LUA_TTHREAD);
}
inline void setptvalue(Value* o, Proto* x)
{
    setgcvalue(o, x, TagProto);
}
// Field by field: a value is mostly written that way (setnvalue and the
// like), and one wide copy of the whole would wait on both stores.
inline void setobj(Value* dst, const Value* src)
{
    dst->value = src->value;
    dst->tt = src->tt;
}

// String header; the characters follow the object in the same block.
struct TString : GCObject {
    lu_byte reserved; // index + 1 of a reserved word, else 0 (narrow only)
    uint32_t hash;
    uint32_t len; // bytes or 16-bit units, without the terminator
};

inline char* getstr(TString* ts)
{
    return reinterpret_cast<char*>(ts + 1);
}
inline const char* getstr(const TString* ts)
{
    return reinterpret_cast<const char*>(ts + 1);
}
inline wchar16* getwstr(TString* ts)
{
    return reinterpret_cast<wchar16*>(ts + 1);
}
inline const wchar16* getwstr(const TString* ts)
{
    return reinterpret_cast<const wchar16*>(ts + 1);
}
inline const char* svalue(const Value* o)
{
    return getstr(tsvalue(o));
}
// Narrow or wide string: the tag comes from the object.
inline void setsvalue(Value* o, TString* s)
{
    o->tt = s->tt;
    o->value.gc = s;
}

// Full userdata; the block follows the header. len is always even.
struct alignas(std::max_align_t) Udata : GCObject {
    Table* metatable;
    size_t len;
};

inline void* udata_block(Udata* u)
{
    return u + 1;
}
// An odd size word marks a boxed pointer: the block holds one pointer.
inline bool udata_isboxed(const Udata* u)
{
    return (u->len & 1) != 0;
}
// Bytes of the whole object, header included, as allocated.
inline size_t udata_allocsize(const Udata* u)
{
    return sizeof(Udata) + (udata_isboxed(u) ? sizeof(void*) : u->len);
}

struct LocVar {
    TString* varname;
    int startpc; // first pc where the variable is active
    int endpc;   // first pc where it is dead
};

struct Proto : GCObject {
    Value* k; // constants
    Instruction* code;
    Proto** p;     // nested functions
    int* lineinfo; // source line of each instruction
    LocVar* locvars;
    TString** upvalues; // upvalue names
    TString* source;
    int sizeupvalues;
    int sizek;
    int sizecode;
    int sizelineinfo;
    int sizep;
    int sizelocvars;
    int lineDefined;
    GCObject* gclist;
    lu_byte nups;
    lu_byte numparams;
    lu_byte is_vararg;
    lu_byte maxstacksize;
};

// An upvalue points into a live stack while open, to its own slot once closed.
struct UpVal : GCObject {
    Value* v;
    Value value;
};

struct Closure : GCObject {
    lu_byte isC;
    lu_byte nupvalues;
    GCObject* gclist;
    // Script functions: prototype, environment and upvalues.
    Proto* p;
    Value g;
    // C functions.
    lua_CFunction f;
    // nupvalues UpVal pointers (script) or Values (C) follow the header.
};

inline UpVal** cl_upvals(Closure* c)
{
    return reinterpret_cast<UpVal**>(c + 1);
}
inline Value* cl_upvalue(Closure* c)
{
    return reinterpret_cast<Value*>(c + 1);
}
inline size_t sizeCclosure(int n)
{
    return sizeof(Closure) + sizeof(Value) * size_t(n);
}
inline size_t sizeLclosure(int n)
{
    return sizeof(Closure) + sizeof(UpVal*) * size_t(n);
}

inline bool iscfunction(const Value* o)
{
    return ttisfunction(o) && clvalue(o)->isC;
}

struct Node {
    Value i_key;
    Value i_val;
    Node* next; // chain of colliding keys
};

struct Table : GCObject {
    lu_byte flags;     // 1 << event: the metatable lacks that event
    lu_byte lsizenode; // log2 of the node count
    Table* metatable;
    Value* array;
    Node* node;
    Node* firstfree; // free positions are searched below this
    GCObject* gclist;
    int sizearray;
};

inline int sizenode(const Table* t)
{
    return 1 << t->lsizenode;
}

// Shared nil for failed lookups; never written.
extern const Value luaO_nilobject;

int luaO_log2(unsigned int x);
// Encodes x as a "floating byte" (eeeeexxx: xxx * 2^eeeee, rounded up).
int luaO_int2fb(unsigned int x);
inline int fb2int(int x)
{
    return (x & 7) << (x >> 3);
}

inline int luaO_rawequalObj(const Value* t1, const Value* t2)
{
    if (t1->tt != t2->tt)
        return 0;
    switch (t1->tt) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2);
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    default:
        return gcvalue(t1) == gcvalue(t2);
    }
}

// Fixed ASCII digit classes for the number readers and the lexer: a 16-bit
// character never indexes a table here.
constexpr bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}
// The value of a hexadecimal digit, -1 for any other character.
constexpr int HexValue(int c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Number to text as "%.14g" formats it, into buff (NumberTextSize bytes with
// the terminator); answers the length.
inline constexpr int NumberTextSize = 32;
int luaO_number2str(double n, char* buff);

// Decimal text to number; 1 on success (trailing white space allowed).
int luaO_str2d(const char* s, double* result);
// Wide text to number (decimal or hexadecimal forms); 1 on success.
int luaO_wstr2d(const wchar16* s, double* result);

// Formats with %d %s %f %c %% and pushes the interned result; returns its text.
const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* luaO_pushfstring(lua_State* L, const char* fmt, ...);

// Human-readable chunk id for messages (at most bufflen bytes with the zero).
void luaO_chunkid(char* out, const char* source, int bufflen);

} // namespace lua
