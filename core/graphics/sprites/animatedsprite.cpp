#include "core/graphics/sprites/animatedsprite.h"

#include "core/graphics/sprites/animatedspriteapi.h"
#include "core/graphics/sprites/animationlibrary.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/task.h"
#include "core/platform/tasklist.h"
#include "core/script/luabinding.h"
#include "core/script/protectedcall.h"
#include "core/script/script.h"

#include "auxlib.h"
#include "lua.h"

#include <cstring>
#include <utility>

namespace {

TTaskList* FrameTasks()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetFrameTaskList() : nullptr;
}

// Holds a sprite until the frame task list deletes it after its pass.
class TKeepAliveTask : public TTask {
public:
    explicit TKeepAliveTask(std::shared_ptr<TSprite> sprite) : mSprite(std::move(sprite)) {}
    bool DoTask() override { return false; }

private:
    std::shared_ptr<TSprite> mSprite;
};

} // namespace

// A script call the sprite makes itself: the sprite stays alive through it,
// and tasks disposed of meanwhile are deleted once the outermost call ends.
class TAnimScriptCall {
public:
    explicit TAnimScriptCall(TAnimatedSprite& sprite) : mSprite(sprite), mKeep(sprite.weak_from_this().lock())
    {
        ++mSprite.mScriptCalls;
    }
    ~TAnimScriptCall()
    {
        if (--mSprite.mScriptCalls > 0)
            return;
        std::vector<TScript*> disposed;
        disposed.swap(mSprite.mDisposed);
        for (TScript* task : disposed)
            mSprite.Dispose(task);
        // mKeep goes last, and with it perhaps the sprite.
    }
    TAnimScriptCall(const TAnimScriptCall&) = delete;
    TAnimScriptCall& operator=(const TAnimScriptCall&) = delete;

private:
    TAnimatedSprite& mSprite;
    std::shared_ptr<TSprite> mKeep;
};

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer)
{
}

TAnimatedSprite::~TAnimatedSprite()
{
    // Its tasks may be deleted after it (from inside a pass of the frame
    // tasks), and the state's finalizers then run.
    RevokeLuaMembers(this);
    // The second call deletes what the first took out of service: the
    // coroutine before the state it runs on.
    StopTasks();
    StopTasks();
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer)
{
    return std::make_shared<TAnimatedSprite>(layer);
}

std::shared_ptr<TAnimatedSprite> ToAnimatedSprite(const std::shared_ptr<TSprite>& sprite)
{
    if (!sprite || !sprite->IsKindOf(TAnimatedSprite::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<TAnimatedSprite>(sprite);
}

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    TSprite::SetTexture(texture);
    mAnimatedTexture = ToAnimatedTexture(texture);
}

void TAnimatedSprite::SetClock(TClock* clock)
{
    mClock = clock;
    if (mThreadTask)
        mThreadTask->SetClock(clock);
}

void TAnimatedSprite::DrawOwn(const TDrawSpec& combined)
{
    // Just before the texture draws: the children drawn below this sprite
    // may share the texture and have set their own frames.
    if (mAnimatedTexture)
        mAnimatedTexture->SetCurrentFrame(mFrame);
    TSprite::DrawOwn(combined);
}

void TAnimatedSprite::GetBounds(TRect& out, const TDrawSpec& parent, int depth)
{
    TDrawSpec& own = GetSpec();
    bool placed = false;
    if (mAnimatedTexture && !(own.mFlags & TDrawSpec::kAnchorValid) &&
        mFrame < mAnimatedTexture->GetFrameCount() && mFrame >= 0) {
        const TPoint registration = mAnimatedTexture->GetRegistration(mFrame);
        const TRect frame = mAnimatedTexture->GetFrameRect(mFrame);
        // Mirrored by the flips the texture is drawn with: the sprite's own
        // combined with its parent's.
        const int flips = own.mFlags ^ (parent.mFlags & TDrawSpec::kInheritedFlags);
        own.mAnchor = TVec2(float(registration.x), float(registration.y));
        if (flips & TDrawSpec::kFlipHorizontal)
            own.mAnchor.x = float(frame.right - frame.left - registration.x);
        if (flips & TDrawSpec::kFlipVertical)
            own.mAnchor.y = float(frame.bottom - frame.top - registration.y);
        own.mFlags |= TDrawSpec::kAnchorValid;
        placed = true;
    }
    if (mAnimatedTexture)
        mAnimatedTexture->SetCurrentFrame(mFrame);
    TSprite::GetBounds(out, parent, depth);
    if (placed)
        own.mFlags &= ~TDrawSpec::kAnchorValid;
}

bool TAnimatedSprite::HitTest(int x, int y, const TDrawSpec& parent, int threshold, int depth)
{
    if (mAnimatedTexture)
        mAnimatedTexture->SetCurrentFrame(mFrame);
    return TSprite::HitTest(x, y, parent, threshold, depth);
}

bool TAnimatedSprite::IsPlaying(int depth) const
{
    if (mThreadTask && mThreadTask->IsSuspended())
        return true;
    if (depth == 0)
        return false;
    for (const std::shared_ptr<TSprite>& child : GetChildren())
        if (auto animated = ToAnimatedSprite(child); animated && animated->IsPlaying(depth - 1))
            return true;
    return false;
}

void TAnimatedSprite::Play(const TString& function)
{
    if (!FrameTasks()) {
        LogMessage("TAnimatedSprite::Play: no frame task list to run %s on", LoggedText(function).CStr());
        return;
    }
    TAnimScriptCall call(*this);
    if (!mScriptTask) {
        if (!mAnimatedTexture)
            return;
        InitScript();
        // The texture's script may have said Die.
        if (!mScriptTask)
            return;
    }
    Restart();
    if (function.Length() == 0)
        return;
    TScript* thread = mThreadTask;
    // Named as the animation's scripts name it: their globals decide what
    // the name reads as, and may refuse.
    if (!PushScriptGlobal(thread->GetState(), function.CStr(), "TAnimatedSprite::Play"))
        return;
    TString error;
    if (thread->StartThread(&error) != 0)
        LogMessage("TAnimatedSprite::Play: lua_resume error: %s", error.CStr());
}

void TAnimatedSprite::InitScript()
{
    StopTasks();
    mScriptTask = new TScript(nullptr);
    mScriptTask->SetClock(mClock);
    FrameTasks()->Add(mScriptTask);
    TScript* script = mScriptTask;
    lua_State* L = script->GetState();
    RunAnimationLibrary(L);
    RegisterAnimatedSpriteFunctions(L, this);
    if (mAnimatedTexture) {
        // Scripts beside the animation file are found from this state only.
        const TString folder = mAnimatedTexture->GetFolder();
        script->SetSearchPath(
            TString::Format("?;?.lua;scripts/?;scripts/?.lua;%s?;%s?.lua", folder.CStr(), folder.CStr()));
        script->DoLuaString(mAnimatedTexture->GetScript());
    }
}

void TAnimatedSprite::Restart()
{
    TakeOutOfService(mThreadTask, mDeferredThreadTask);
    mThreadTask = mScriptTask->NewThread();
    if (mClock)
        mThreadTask->SetClock(mClock);
    FrameTasks()->Add(mThreadTask);
}

void TAnimatedSprite::StopTasks()
{
    TakeOutOfService(mThreadTask, mDeferredThreadTask);
    TakeOutOfService(mScriptTask, mDeferredScriptTask);
}

void TAnimatedSprite::TakeOutOfService(TScript*& task, TScript*& deferred)
{
    Dispose(deferred);
    deferred = nullptr;
    // A task no longer in the list was deleted with it (the platform went).
    TTaskList* list = FrameTasks();
    if (task && list && list->Remove(task)) {
        task->Stop();
        deferred = task;
    }
    task = nullptr;
}

void TAnimatedSprite::Dispose(TScript* task)
{
    if (!task)
        return;
    if (mScriptCalls > 0) {
        mDisposed.push_back(task);
        return;
    }
    if (TTaskList* list = FrameTasks())
        list->DeleteLater(task);
    else
        delete task;
}

void TAnimatedSprite::Pause(bool paused, int depth)
{
    if (!mThreadTask)
        return;
    if (mScriptTask) {
        if (paused)
            mThreadTask->Stop();
        else
            mThreadTask->Schedule(1, true, true, false);
    }
    if (depth == 0)
        return;
    const std::vector<std::shared_ptr<TSprite>>& children = GetChildren();
    for (size_t i = 0; i < children.size(); ++i)
        if (auto animated = ToAnimatedSprite(children[i]))
            animated->Pause(paused, depth - 1);
}

void TAnimatedSprite::SetCurrentFrame(int frame)
{
    if (frame < -1)
        return;
    mFrame = frame;
    if (mAnimatedTexture && frame < mAnimatedTexture->GetFrameCount())
        mAnimatedTexture->SetCurrentFrame(frame);
}

bool TAnimatedSprite::CanYield(lua_State* L) const
{
    const bool own = (mThreadTask && mThreadTask->GetState() == L) ||
                     (mDeferredThreadTask && mDeferredThreadTask->GetState() == L);
    if (!own)
        return false;
    // A C function between the coroutine and this call (pcall) cannot be
    // yielded across. Level 0 is this call itself.
    lua_Debug record;
    for (int level = 1; lua_getstack(L, level, &record); ++level)
        if (lua_getinfo(L, "S", &record) && std::strcmp(record.what, "C") == 0)
            return false;
    return true;
}

int TAnimatedSprite::WaitLuaNextFrame(lua_State* L)
{
    if (mThreadTask) {
        if (lua_gettop(L) == 1)
            mThreadTask->Schedule(luaL_numbertoint(lua_tonumber(L, 1)), true, true, false);
        else
            mThreadTask->Stop();
    }
    if (!CanYield(L))
        return 0;
    return lua_yield(L, 0);
}

bool TAnimatedSprite::Load(TString name, TString image, TString mask)
{
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name, image, mask);
    if (!texture) {
        mAnimatedTexture.reset();
        return false;
    }
    // Shown as well as played: the new animation's frames index its own
    // sheet.
    SetTexture(texture);
    return true;
}

TString TAnimatedSprite::GetScript() const
{
    return mAnimatedTexture ? mAnimatedTexture->GetScript() : TString("");
}

void TAnimatedSprite::RemoveSprite()
{
    TSprite* parent = GetParent();
    std::shared_ptr<TSprite> self = weak_from_this().lock();
    if (!parent || !self)
        return;
    parent->RemoveChild(self);
    // The script that asked runs on in this sprite: it goes when the frame
    // task pass is over (or when Play, which holds it too, returns).
    if (TTaskList* list = FrameTasks())
        list->DeleteLater(new TKeepAliveTask(std::move(self)));
}

unsigned TAnimatedSprite::Random(int a, int b)
{
    const uint32_t range = uint32_t(b) - uint32_t(a);
    if (range == 0)
        return uint32_t(a);
    TPlatform* platform = TPlatform::GetInstance();
    const uint32_t next = platform ? platform->Rand() : 0;
    return uint32_t(a) + next % range;
}
