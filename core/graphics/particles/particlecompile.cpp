// Compiling particle statements: member references, CompileParam and the
// two accumulators of TLuaParticleSystem.
//
// CompileParam appends the nodes of one value to the pending list, operands
// before their node, so a statement becomes a postfix list. The library's
// CompileParameters calls it for each operand, recursively. An accumulator
// then moves the pending list to the end of a stream, unless something in
// it was refused while it compiled (an unknown node type, a member that
// cannot be a value, too many operands) or the stream would then need more
// scratch entries than a run has: such a statement is logged and dropped
// whole, never run in part.

#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/nodes/valuenodes.h"
#include "core/platform/log.h"
#include "core/script/luabinding.h"

#include "auxlib.h"
#include "lua.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kMaxOperands = 255;

void PushGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Entries 1 to n of the table at `index` are all numbers (none when n < 1).
bool AllNumbers(lua_State* L, int index, int n)
{
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (!number)
            return false;
    }
    return true;
}

float NumberAt(lua_State* L, int index, int i)
{
    lua_rawgeti(L, index, i);
    const float value = float(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// Why a stream run could not hold `stream` followed by `pending`; empty
// when it can. Entries are taken as the runner takes them: a node's
// operands are the last `operandCount` entries, which must all be there (an
// operand that compiled to nothing leaves its node short, and the node
// would read past the entries in use), and its result replaces them; no
// push may start past the last entry.
TString CheckScratchStack(const std::vector<TParticleInstruction>& stream,
                          const std::vector<TParticleInstruction>& pending)
{
    int top = 0;
    TString problem;
    auto fits = [&](const TParticleInstruction& instruction) {
        if (top < instruction.operandCount) {
            problem = TString::Format("a node of %d operands with %d values before it",
                                      int(instruction.operandCount), top);
            return false;
        }
        top -= instruction.operandCount;
        if (instruction.resultSize > 0) {
            if (top >= kScratchEntries) {
                problem =
                    TString::Format("the stream would need more than %d stack entries", kScratchEntries);
                return false;
            }
            ++top;
        }
        return true;
    };
    for (const std::vector<TParticleInstruction>* list : {&stream, &pending})
        for (const TParticleInstruction& instruction : *list)
            if (!fits(instruction))
                return problem;
    return problem;
}

} // namespace

void TLuaParticleSystem::PushMemberReference(lua_State* L, int base, int count)
{
    // Base in the low 16 bits (signed), count above: a full pointer holds
    // both on every host.
    const uintptr_t packed = uintptr_t(uint16_t(int16_t(base))) | (uintptr_t(uint16_t(count)) << 16);
    lua_pushboxedpointer(L, reinterpret_cast<void*>(packed));
    PushGlobal(L, "ParticleMemberMT");
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

bool TLuaParticleSystem::ReadMemberReference(lua_State* L, int index, int& base, int& count)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return false;
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    if (!lua_getmetatable(L, index))
        return false;
    PushGlobal(L, "ParticleMemberMT");
    const bool member = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!member)
        return false;
    const uintptr_t packed = reinterpret_cast<uintptr_t>(lua_touserdata(L, index));
    base = int16_t(uint16_t(packed & 0xFFFF));
    count = int((packed >> 16) & 0xFFFF);
    return true;
}

int TLuaParticleSystem::Allocate(lua_State* L)
{
    const int n = luaL_numbertoint(lua_tonumber(L, 1));
    if (n < 1 || n > kMaxRecordFloats - mFloatsPerParticle) {
        LogMessage("TLuaParticleSystem: Allocate(%d) refused: a particle holds %d floats, %d are taken", n,
                   kMaxRecordFloats, mFloatsPerParticle);
        return 0;
    }
    if (mCollection->GetCapacity() > 0)
        LogMessage(
            "TLuaParticleSystem: Allocate(%d) after SetNumParticles: the member lies outside the records "
            "until SetNumParticles runs again",
            n);
    const int base = mFloatsPerParticle;
    mFloatsPerParticle += n;
    mMemberSizes.push_back(uint8_t(n));
    PushMemberReference(L, base, n);
    return 1;
}

int TLuaParticleSystem::GetParticleMemberParts(lua_State* L)
{
    int base = 0, count = 0;
    if (!ReadMemberReference(L, 1, base, count))
        return 0;
    lua_pushnumber(L, base);
    lua_pushnumber(L, count);
    return 2;
}

void TLuaParticleSystem::RefusePending(const TString& reason)
{
    if (mPendingRefusal.Length() == 0)
        mPendingRefusal = reason;
}

void TLuaParticleSystem::Append(std::shared_ptr<TParticleFunction> node, int operandCount, int resultSize)
{
    TParticleInstruction instruction;
    instruction.node = std::move(node);
    instruction.operandCount = uint8_t(operandCount);
    instruction.resultSize = uint8_t(std::clamp(resultSize, 0, 255));
    mPending.push_back(std::move(instruction));
}

int TLuaParticleSystem::CompileParam(lua_State* L)
{
    lua_settop(L, 1);
    int result = 0;
    int base = 0, count = 0;
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
        Append(std::make_shared<FPush<float>>(float(lua_tonumber(L, 1))), 0, 1);
        result = 1;
        break;
    case LUA_TTABLE:
        return CompileTable(L);
    case LUA_TUSERDATA:
        if (ReadMemberReference(L, 1, base, count)) {
            // A value has 1 to 4 components; a wider member is reached by
            // index only.
            if (count < 1 || count > 4)
                RefusePending(TString::Format("a member of %d floats used as a value", count));
            else
                Append(std::make_shared<FGetParticleParam>(int16_t(base), uint8_t(count)), 0, count);
            result = count;
        }
        break;
    default:
        break;
    }
    lua_pushnumber(L, result);
    return 1;
}

int TLuaParticleSystem::CompileTable(lua_State* L)
{
    const int n = lua_tablelength(L, 1);
    if (n > kMaxOperands) {
        RefusePending(TString::Format("a table of %d entries", n));
        lua_pushnumber(L, 0);
        return 1;
    }
    lua_pushstring(L, "cmd");
    lua_rawget(L, 1);
    if (lua_isnil(L, -1) && AllNumbers(L, 1, n)) {
        if (n < 2 || n > 4)
            return 0;
        if (n == 2)
            Append(std::make_shared<FPush<TVec2>>(TVec2(NumberAt(L, 1, 1), NumberAt(L, 1, 2))), 0, 2);
        else if (n == 3)
            Append(std::make_shared<FPush<TVec3>>(
                       TVec3(NumberAt(L, 1, 1), NumberAt(L, 1, 2), NumberAt(L, 1, 3))),
                   0, 3);
        else
            Append(std::make_shared<FPush<TVec4>>(
                       TVec4(NumberAt(L, 1, 1), NumberAt(L, 1, 2), NumberAt(L, 1, 3), NumberAt(L, 1, 4))),
                   0, 4);
        lua_pushnumber(L, n);
        return 1;
    }

    TString command = LuaToString(L, -1);
    int operands = 1;
    if (command.Length() > 0) {
        lua_pushstring(L, "params");
        lua_rawget(L, 1);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
        }
        operands = lua_gettop(L);
    } else {
        command = "fVec";
    }
    const int count = lua_tablelength(L, operands);
    if (count < 0 || count > kMaxOperands) {
        RefusePending(TString::Format("%s with %d operands", LoggedText(command).CStr(), count));
        lua_pushnumber(L, 0);
        return 1;
    }

    PushGlobal(L, "CompileParameters");
    lua_pushvalue(L, operands);
    lua_call(L, 1, 1);
    uint8_t sizes[kMaxOperands] = {};
    if (lua_istable(L, -1)) {
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            sizes[i - 1] = uint8_t(std::clamp(luaL_numbertoint(lua_tonumber(L, -1)), 0, 255));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    std::shared_ptr<TParticleFunction> node = CreateNode(command);
    if (!node) {
        // Its operands are on the pending list already: without their node
        // they would be stray entries for the rest of the stream.
        RefusePending(TString::Format("unknown node type %s", LoggedText(command).CStr()));
        lua_pushnumber(L, 0);
        return 1;
    }
    const int size = node->ResultSize(uint8_t(count), sizes);
    Append(std::move(node), count, size);
    lua_pushnumber(L, size);
    return 1;
}

void TLuaParticleSystem::Accumulate(std::vector<TParticleInstruction>& stream)
{
    if (mPendingRefusal.Length() == 0)
        mPendingRefusal = CheckScratchStack(stream, mPending);
    if (mPendingRefusal.Length() > 0)
        LogMessage("TLuaParticleSystem: statement refused: %s", mPendingRefusal.CStr());
    else
        stream.insert(stream.end(), mPending.begin(), mPending.end());
    mPending.clear();
    mPendingRefusal = TString();
}

void TLuaParticleSystem::AccumulateInitStream()
{
    Accumulate(mInitStream);
}

void TLuaParticleSystem::AccumulateAnimStream()
{
    Accumulate(mAnimStream);
}
