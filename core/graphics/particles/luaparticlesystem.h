#pragma once
// One particle effect, described by a particle script.
//
// The script runs in a state of its own (or, with the setting
// "lpsonescript", in one state shared by every system of the process) over
// the particle library (particlelibrary.h). Its main chunk allocates the
// particle's members (runs of floats; the renderer's come first), fixes the
// capacity with SetNumParticles and declares statements. Statements are
// node tables that CompileParam turns into postfix lists of nodes
// (nodes/): the init stream runs once on every new particle, the anim
// stream on every live particle at each update, natively, without entering
// the script. The script's global Update runs once per update with the
// elapsed seconds; it creates particles and calls Done when the effect is
// over.
//
// Particle scripts are outside input, so a statement that could reach past
// a particle record or the scratch stack of a stream run is refused when it
// compiles (logged, never run), and nodes refuse reads and writes outside
// the record when they run.
//
// Calling order: construct, AddNamedParameter for each parameter, Load,
// then Update and Draw until IsDone, then destroy. Main thread only.

#include "core/graphics/particles/nodes/particlefunction.h"
#include "core/graphics/particles/particlecollection.h"
#include "core/platform/tstring.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct lua_State;
class TParticleRenderer;
class TScript;
class TScriptCode;

// One compiled node of a stream.
struct TParticleInstruction {
    std::shared_ptr<TParticleFunction> node;
    uint8_t operandCount = 0;
    // Components of its result (0: it pushes nothing).
    uint8_t resultSize = 0;
};

class TLuaParticleSystem {
public:
    // A record holds at most this many floats (member bases are 8 bits).
    static constexpr int kMaxRecordFloats = 255;
    // SetNumParticles asks for at most this many: one draw of 16-bit
    // indices reaches no further.
    static constexpr int kMaxParticles = 16384;

    // Null makes (and owns) a T2dParticleRenderer. Resets at once.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // A name containing ".lua" is a script file, compiled (and cached) by
    // LoadScriptCode and run from its compiled chunk; any other text is run
    // as script text. False when the file does not exist or does not
    // compile; errors while the script runs are logged and do not count.
    virtual bool Load(TString name);
    // Runs `length` bytes of `text` (-1: up to its first zero; a
    // precompiled chunk needs its length) as the particle script; what Load
    // does for a name without ".lua". Always true.
    bool LoadText(const TString& text, int length = -1);
    // The script's Update with ms / 1000 seconds, then the anim stream.
    virtual void Update(int ms);
    // Discards particles, members, streams and named parameters; prepares
    // the script state and the renderer's members again.
    void Reset();
    // Renders the live particles moved by `offset`.
    void Draw(const TVec3* offset);
    bool IsDone() const { return mDone; }
    // Publishes `node` (owned by the caller, which keeps it alive as long
    // as the system) as the script global `name`; answers its base, -k for
    // the k-th parameter.
    int AddNamedParameter(TString name, TParticleFunction* node);
    // The k-th named parameter (from 1); null when there is none.
    TParticleFunction* GetNamedParameter(int k) const;

    void RunAnimStream(int ms);
    // A node of the type `name`; null (with "Type not found: <name>" sent to
    // _ALERT) for an unknown name.
    std::shared_ptr<TParticleFunction> CreateNode(TString name);
    // Enters the type and defines the script function `name` that builds a
    // node table of its arguments.
    void RegisterNodeType(TString name, TParticleNodeFactory factory);

    // Runs after the system's script functions are (re)bound in its state,
    // so an owner can bind its own there too (the effect sprite's CreateFx).
    void SetBindHook(std::function<void(lua_State*)> hook) { mBindHook = std::move(hook); }
    // With a shared state the functions follow the last system bound:
    // binds them to this one again. Nothing with a state of its own.
    void RebindSharedFunctions();

    // fDebug reports: true at most once a second.
    bool TakeDebugReport();

    lua_State* GetState() const;
    TScript* GetScript() const { return mScript; }
    TParticleRenderer* GetRenderer() const { return mRenderer; }
    TParticleCollection& GetCollection() { return *mCollection; }
    int GetParticleCount() const { return mCollection->GetLiveCount(); }
    int GetFloatsPerParticle() const { return mFloatsPerParticle; }
    int GetSystemNumber() const { return mSystemNumber; }
    float GetSpawnAccumulator() const { return mSpawnAccumulator; }
    const std::vector<TParticleInstruction>& GetInitStream() const { return mInitStream; }
    const std::vector<TParticleInstruction>& GetAnimStream() const { return mAnimStream; }

    // The script functions (luaparticlesystemapi.cpp binds them).
    void SetNumParticles(int count);
    void SetTextureByName(TString name);
    void CreateParticles(float count);
    int GetParticleCountForScript() { return GetParticleCount(); }
    void AccumulateInitStream();
    void AccumulateAnimStream();
    void SetDone() { mDone = true; }
    int SetRendererOption(lua_State* L);
    int Allocate(lua_State* L);
    int CompileParam(lua_State* L);
    int GetParticleMemberParts(lua_State* L);

private:
    void BindFunctions();
    // Takes the shared state or makes a state of its own; true when it made
    // a new state.
    bool PrepareScriptState();
    void FinishLoad();
    // Runs `stream` on one record; answers whether it is still alive.
    bool RunStream(const std::vector<TParticleInstruction>& stream, TParticleValueStack& scratch,
                   float* record, uint32_t elapsed);
    // Compiling: the pending statement is refused (logged once it is
    // accumulated) when any part of it cannot be run safely.
    void RefusePending(const TString& reason);
    void Accumulate(std::vector<TParticleInstruction>& stream);
    int CompileTable(lua_State* L);
    void Append(std::shared_ptr<TParticleFunction> node, int operandCount, int resultSize);
    void PushMemberReference(lua_State* L, int base, int count);
    // The base and count of a member reference at `index`; false for any
    // other value.
    bool ReadMemberReference(lua_State* L, int index, int& base, int& count);
    void RunText(const char* text, const char* chunkName);

    std::unique_ptr<TParticleRenderer> mOwnedRenderer;
    TParticleRenderer* mRenderer;
    std::unique_ptr<TParticleCollection> mCollection;
    // Owned unless it is the shared state's script.
    TScript* mScript = nullptr;
    bool mUsesSharedScript = false;
    int mSystemNumber = 0;
    std::shared_ptr<TScriptCode> mScriptCode;
    TString mScriptFolder;
    std::unique_ptr<float[]> mParticleBuffer;
    int mFloatsPerParticle = 0;
    // The record size fixed by the last SetNumParticles.
    int mRecordFloats = 0;
    std::vector<uint8_t> mMemberSizes;
    std::vector<TParticleFunction*> mNamedParameters;
    std::map<TString, TParticleNodeFactory> mNodeTypes;
    std::vector<TParticleInstruction> mInitStream;
    std::vector<TParticleInstruction> mAnimStream;
    std::vector<TParticleInstruction> mPending;
    TString mPendingRefusal; // empty: the pending statement is sound
    float mAlphaFactor = 1.0f;
    bool mDone = false;
    float mSpawnAccumulator = 0;
    bool mDebugReported = false;
    uint32_t mLastDebugReport = 0;
    std::function<void(lua_State*)> mBindHook;
};
