/*
 * Runs one particle effect between its script and native streams. The constructor and Reset
 * prepare a script state (its own, or with "lpsonescript" one process-wide state counted by its
 * users), enter the node types, bind the system's script functions, and run the particle library
 * and the renderer's member script. Load runs the particle script; in shared mode FinishLoad
 * copies its Update global to Update<number> so each system keeps its own. Update calls that
 * function and then runs the anim stream over each live particle, killing those it reports dead.
 * CreateParticles spawns records from a fractional accumulator and runs the init stream on each.
 */
#include "core/graphics/particles/luaparticlesystem.h"

#include "core/graphics/particles/2dparticlerenderer.h"
#include "core/graphics/particles/luaparticlesystemapi.h"
#include "core/graphics/particles/nodes/nodetypes.h"
#include "core/graphics/particles/particlegenerator.h"
#include "core/graphics/particles/particlelibrary.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"
#include "core/script/luabinding.h"
#include "core/script/protectedcall.h"
#include "core/script/script.h"
#include "core/script/scriptapi.h"
#include "core/script/scriptcode.h"

#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The chunk name under which Reset runs the renderer's member script.
constexpr const char* kRendererChunk = "TLuaParticleSystem ParticleRenderer init string";
// The collector threshold a shared state returns to after the full
// collection that follows a system's departure, in kilobytes.
constexpr int kSharedCollectThreshold = 20;
// Milliseconds that must pass between two reports TakeDebugReport allows.
constexpr uint32_t kDebugReportInterval = 1000;

// The one script state of "lpsonescript" and the systems in it.
struct TSharedScript {
    // Deleted by the destructor of whichever system leaves it last.
    TScript* script = nullptr;
    // Systems currently on the shared state; zero while there is none.
    int users = 0;
    // Only ever incremented, so every system built in shared mode gets a number no other system
    // has had, for its global Update<number>.
    int nextNumber = 0;
};

TSharedScript& Shared()
{
    // A function-local static, made on first use.
    static TSharedScript shared;
    return shared;
}

bool IsSharedMode()
{
    return IsEnabled("lpsonescript");
}

void PushGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    // A raw read of the globals table, so no metamethod a script set on it is involved.
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The scratch stack of a stream run, on the caller's stack.
struct TScratch {
    // The floats of the stack and the component count of each entry; `stack` points into these two
    // arrays.
    float data[kScratchFloats] = {};
    uint8_t counts[kScratchEntries] = {};
    TParticleValueStack stack;

    // The stack points at this object's own arrays, so a copy's stack would still point at the
    // original's.
    TScratch()
    {
        stack.data = data;
        stack.counts = counts;
    }
};

} // namespace

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : mRenderer(renderer), mCollection(std::make_unique<TParticleCollection>())
{
    // With no renderer given, the system makes and owns a T2dParticleRenderer.
    if (!mRenderer) {
        mOwnedRenderer = std::make_unique<T2dParticleRenderer>();
        mRenderer = mOwnedRenderer.get();
    }
    // Paired with ReleaseParticleGenerator in the destructor.
    AcquireParticleGenerator();
    if (IsSharedMode())
        mSystemNumber = Shared().nextNumber++;
    Reset();
}

TLuaParticleSystem::~TLuaParticleSystem()
{
    // A shared state lives on, and collects below.
    RevokeLuaMembers(this);
    ReleaseParticleGenerator();
    TSharedScript& shared = Shared();
    if (mUsesSharedScript) {
        // The last user deletes the shared state and clears it, so the next shared-mode system
        // makes a new one.
        if (--shared.users == 0) {
            delete shared.script;
            shared.script = nullptr;
        } else {
            // Clearing this system's Update<number> leaves its script functions with no reference
            // from the state.
            lua_pushnil(GetState());
            SetLuaGlobal(GetState(), TString::Format("Update%d", mSystemNumber).CStr());
            // A threshold of 0 starts a full collection at once, freeing what the departed script
            // held; then the usual threshold is set again.
            lua_setgcthreshold(GetState(), 0);
            lua_setgcthreshold(GetState(), kSharedCollectThreshold);
        }
    } else {
        delete mScript;
    }
}

lua_State* TLuaParticleSystem::GetState() const
{
    return mScript->GetState();
}

void TLuaParticleSystem::RunText(const char* text, const char* chunkName)
{
    RunScriptText(GetState(), text, std::strlen(text), chunkName);
}

bool TLuaParticleSystem::PrepareScriptState()
{
    TSharedScript& shared = Shared();
    const bool sharedMode = IsSharedMode();
    // A system already on the shared state only keeps it; the library already ran there, so the
    // answer is false.
    if (sharedMode && shared.script) {
        if (!mUsesSharedScript) {
            delete mScript;
            mScript = shared.script;
            mUsesSharedScript = true;
            ++shared.users;
        }
        return false;
    }
    if (!mUsesSharedScript)
        delete mScript;
    // A fresh state gets the math library, an empty ParticleMemberMT table and the generator
    // functions; Reset then runs the library over it.
    mScript = new TScript(nullptr);
    mUsesSharedScript = false;
    lua_State* L = GetState();
    luaopen_math(L);
    lua_newtable(L);
    SetLuaGlobal(L, "ParticleMemberMT");
    RegisterParticleGeneratorFunctions(L);
    // The first system in shared mode makes its new state the shared one, with itself as its only
    // user.
    if (sharedMode) {
        shared.script = mScript;
        shared.users = 1;
        mUsesSharedScript = true;
    }
    return true;
}

void TLuaParticleSystem::Reset()
{
    mPending.clear();
    mPendingRefusal = TString();
    mInitStream.clear();
    mAnimStream.clear();
    mNamedParameters.clear();
    mMemberSizes.clear();
    // The collection lets go of the particle buffer before the buffer is released.
    mCollection->Reset();
    mParticleBuffer.reset();
    mRecordFloats = 0;

    // The state is prepared after everything else is cleared, so nothing from a previous script is
    // left in the system.
    const bool newState = PrepareScriptState();

    mNodeTypes.clear();
    // Types with a script function get a constructor function defined in the state; the others are
    // only entered in the map, reachable through CreateNode.
    for (const TParticleNodeType& type : GetParticleNodeTypes()) {
        if (type.scriptFunction)
            RegisterNodeType(type.name, type.factory);
        else
            mNodeTypes[type.name] = type.factory;
    }
    // The functions are bound before the library and the renderer's script run, so both can call
    // them.
    BindFunctions();
    // A joined shared state already ran the library when it was made.
    if (newState)
        RunParticleLibrary(GetState());

    // Member allocation starts again from zero, so the renderer's members come first in every
    // record.
    mFloatsPerParticle = 0;
    const TString members = mRenderer->GetInitScript();
    RunText(members.CStr(), kRendererChunk);
}

void TLuaParticleSystem::BindFunctions()
{
    lua_State* L = GetState();
    RegisterParticleSystemFunctions(L, this);
    if (mBindHook)
        mBindHook(L);
}

void TLuaParticleSystem::RebindSharedFunctions()
{
    if (mUsesSharedScript)
        BindFunctions();
}

void TLuaParticleSystem::RegisterNodeType(TString name, TParticleNodeFactory factory)
{
    mNodeTypes[name] = factory;
    // For the name "Foo" this runs "function Foo(...) return CreateValue('Foo',arg); end", the
    // text also serving as its chunk name.
    const TString text =
        TString::Format("function %s(...) return CreateValue('%s',arg); end", name.CStr(), name.CStr());
    RunText(text.CStr(), text.CStr());
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateNode(TString name)
{
    auto type = mNodeTypes.find(name);
    // Each call makes a new node through the type's factory.
    if (type != mNodeTypes.end())
        return type->second();
    // Handed to _ALERT as an argument: the name never becomes script text.
    const TString message = TString::Format("Type not found: %s", name.CStr());
    CallReporter(GetState(), "_ALERT", message.CStr());
    return nullptr;
}

bool TLuaParticleSystem::Load(TString name)
{
    // ".lua" anywhere in the name selects a file, so "fx.lua.txt" counts as one too.
    if (name.Find(".lua") < 0)
        return LoadText(name);
    // The accumulator is cleared even when the file then turns out to be missing.
    mSpawnAccumulator = 0;
    if (!FileExists(name))
        return false;
    const int slash = name.FindChar('/', TString::kBackwards);
    // The folder with its trailing slash: "fx/smoke.lua" gives "fx/", a name without a slash gives
    // an empty folder; SetTextureByName looks there.
    mScriptFolder = slash >= 0 ? name.Mid(0, slash + 1) : TString();
    TString error;
    mScriptCode = LoadScriptCode(name, &error);
    if (!mScriptCode) {
        // A compile failure is reported through _ALERT and the script is not run.
        CallReporter(GetState(), "_ALERT", error.CStr());
        return false;
    }
    // The compiled chunk runs as it is: the precompiled form carries the
    // script, wide strings included.
    mScript->DoLuaString(mScriptCode->GetCode(), mScriptCode->GetSize(), 0);
    FinishLoad();
    return true;
}

bool TLuaParticleSystem::LoadText(const TString& text, int length)
{
    mSpawnAccumulator = 0;
    // The script's own errors do not change the answer; FinishLoad runs regardless.
    mScript->DoLuaString(text, length, 0);
    FinishLoad();
    return true;
}

void TLuaParticleSystem::FinishLoad()
{
    // The next system's script replaces Update in a shared state. Raw, as
    // Update reads them: the engine's bookkeeping, whatever the scripts did
    // to their globals.
    if (mUsesSharedScript) {
        lua_State* L = GetState();
        PushGlobal(L, "Update");
        // Copied raw, so each later load that replaces Update leaves this system's function in
        // place.
        SetLuaGlobal(L, TString::Format("Update%d", mSystemNumber).CStr());
    }
    // Cleared so a reloaded system runs again after a previous Done.
    mDone = false;
}

void TLuaParticleSystem::Update(int ms)
{
    lua_State* L = GetState();
    // The stack top is restored after the call, dropping the pushed value when it is no function
    // and whatever the call left.
    const int top = lua_gettop(L);
    if (mUsesSharedScript) {
        // Another system's reset or load may have taken the functions over,
        // and one that is gone must not be called: bind them all to this
        // one before its Update runs.
        BindFunctions();
        PushGlobal(L, TString::Format("Update%d", mSystemNumber).CStr());
    } else {
        PushGlobal(L, "Update");
    }
    // A script without an Update has nothing to say each step (and would
    // log a failed call every 12 ms).
    if (lua_isfunction(L, -1)) {
        // Milliseconds become seconds: 12 ms gives 0.012.
        lua_pushnumber(L, double(ms) / 1000.0);
        CallWithAlert(L, "TLuaParticleSystem::Update", 1, 0);
    }
    lua_settop(L, top);
    // The anim stream runs even when the script has no Update.
    RunAnimStream(ms);
}

void TLuaParticleSystem::Draw(const TVec3* offset)
{
    // Nothing is drawn before SetNumParticles or when the record is shorter than the renderer's
    // default record; for example, a default record of 8 floats and 6 fixed floats draw nothing.
    if (mCollection->GetLiveCount() > 0 && mRecordFloats >= mRenderer->GetDefaultRecordSize())
        mRenderer->Render(offset, mAlphaFactor, mCollection->GetLive(), mCollection->GetCapacity());
}

int TLuaParticleSystem::AddNamedParameter(TString name, TParticleFunction* node)
{
    // Bases are 16 bits.
    if (!node || mNamedParameters.size() >= 32767)
        return 0;
    mNamedParameters.push_back(node);
    // The first parameter gets -1, the second -2; GetNamedParameter(2) answers the second.
    const int base = -int(mNamedParameters.size());
    lua_State* L = GetState();
    // The reference carries the node's result size as computed with no operands.
    PushMemberReference(L, base, node->ResultSize(0, nullptr));
    SetLuaGlobal(L, name.CStr());
    node->SetName(name);
    return base;
}

TParticleFunction* TLuaParticleSystem::GetNamedParameter(int k) const
{
    return k >= 1 && size_t(k) <= mNamedParameters.size() ? mNamedParameters[size_t(k) - 1] : nullptr;
}

bool TLuaParticleSystem::TakeDebugReport()
{
    const uint32_t now = GetPlatformTime();
    // The first call always passes; the unsigned difference stays right when platform time wraps
    // around.
    if (mDebugReported && now - mLastDebugReport < kDebugReportInterval)
        return false;
    mDebugReported = true;
    mLastDebugReport = now;
    return true;
}

bool TLuaParticleSystem::RunStream(const std::vector<TParticleInstruction>& stream,
                                   TParticleValueStack& scratch, float* record, uint32_t elapsed)
{
    TParticleContext context;
    context.record = record;
    context.recordFloats = mRecordFloats;
    context.elapsed = elapsed;
    TParticleCursor cursor;
    cursor.system = this;
    cursor.stack = &scratch;
    for (const TParticleInstruction& instruction : stream) {
        // Postfix order: a node's operands are the top `n` entries of the scratch stack, from
        // `base` up.
        const uint8_t n = instruction.operandCount;
        // Compiling let no node in whose operands are not all there.
        if (cursor.top < n)
            break;
        cursor.base = uint8_t(cursor.top - n);
        cursor.operandCount = n;
        // A node that refuses its operands or record ends the run; the remaining nodes are
        // skipped.
        if (!instruction.node->Evaluate(&context, &cursor))
            break;
        cursor.top = cursor.base;
    }
    // The record's liveness as the nodes left it.
    return context.alive;
}

void TLuaParticleSystem::RunAnimStream(int ms)
{
    if (mCollection->GetLiveCount() == 0)
        return;
    TScratch scratch;
    // A negative step counts as no time.
    const uint32_t elapsed = uint32_t(std::max(ms, 0));
    TParticleList& live = mCollection->GetLive();
    for (auto it = live.begin(); it != live.end();) {
        // One scratch stack serves every particle; each run starts with a fresh cursor.
        if (RunStream(mAnimStream, scratch.stack, *it, elapsed))
            ++it;
        else
            it = mCollection->Kill(it);
    }
}

void TLuaParticleSystem::CreateParticles(float count)
{
    // A NaN would stay in the accumulator and stop every later spawn.
    if (mCollection->GetCapacity() == 0 || !std::isfinite(count))
        return;
    // Fractions carry over: 2.5 from zero spawns three and leaves -0.5, so the next 2.5 spawns
    // two.
    mSpawnAccumulator += count;
    TScratch scratch;
    // The copy of defaults is bounded by both the renderer's record and the fixed record size.
    const int defaults = std::min(mRenderer->GetDefaultRecordSize(), mRecordFloats);
    const float* defaultRecord = mRenderer->GetDefaultRecord();
    while (mSpawnAccumulator > 0) {
        mSpawnAccumulator -= 1;
        float* record = mCollection->Spawn();
        // A full collection stops the loop; what remains in the accumulator carries over to later
        // calls.
        if (!record)
            break;
        // The whole record is zeroed, then its first floats take the renderer's defaults.
        std::fill(record, record + mRecordFloats, 0.0f);
        std::copy(defaultRecord, defaultRecord + defaults, record);
        // The init stream's liveness answer is not used here.
        RunStream(mInitStream, scratch.stack, record, 0);
    }
}

void TLuaParticleSystem::SetNumParticles(int count)
{
    if (count > kMaxParticles) {
        LogMessage("TLuaParticleSystem::SetNumParticles: %d particles asked for, %d kept", count,
                   kMaxParticles);
        count = kMaxParticles;
    }
    // A negative count becomes 0, a capacity with which CreateParticles does nothing.
    count = std::max(count, 0);
    // The collection lets go of the old buffer before it goes.
    mCollection->Reset();
    mParticleBuffer = std::make_unique<float[]>(size_t(count) * size_t(mFloatsPerParticle));
    // The record size is fixed here, so members allocated after this call lie outside every
    // record.
    mRecordFloats = mFloatsPerParticle;
    mCollection->Init(count, mFloatsPerParticle, mParticleBuffer.get());
}

void TLuaParticleSystem::SetTextureByName(TString name)
{
    TAssetMap assets;
    // The name as given is tried first without auto-loading, then the script folder plus the name
    // with auto-loading, which logs "no texture" when that fails too.
    assets.AddAsset(name, nullptr, true);
    std::shared_ptr<TTexture> texture = ToTexture(assets.GetTyped(name, TTexture::GetClassId(), nullptr));
    if (!texture) {
        assets.SetAutoLoad(true);
        texture = ToTexture(assets.GetTyped(mScriptFolder + name, TTexture::GetClassId(),
                                            "TLuaParticleSystem: no texture %s"));
    }
    if (texture)
        mRenderer->SetTexture(texture);
}

int TLuaParticleSystem::SetRendererOption(lua_State* L)
{
    const TString name = LuaToString(L, 1);
    float values[4];
    // Always reads four numbers from arguments 2 to 5; missing ones read as 0, so one member
    // serves all four option setters.
    for (int i = 0; i < 4; ++i)
        values[i] = float(lua_tonumber(L, i + 2));
    mRenderer->SetOption(name, values);
    // Returns no values to the script.
    return 0;
}
