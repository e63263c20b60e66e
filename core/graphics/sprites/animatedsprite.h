#pragma once
// A sprite that shows an animated texture and plays it with a script.
//
// The first Play prepares a script state of the sprite's own: the animation
// library ("ganimationscript", animationlibrary.h), the sprite's script
// functions (animatedspriteapi.h) and the texture's script text, with a
// search path for the animation's folder that holds in this state only.
// Play then starts one of the script's global functions (normally "DoAnim")
// as a coroutine on a thread task; both tasks sit on the platform's frame
// task list, timed by the sprite's clock (the platform time without one).
// Each frame step schedules the thread task and yields until it is due.
//
// Tasks taken out of service (a new Play, Die) are stopped, kept, and
// deleted only at the next stop or at destruction, and even then never
// under a running script: a script of the sprite may be the one that took
// them out. The sprite itself stays alive for as long as one of its scripts
// runs, so a script that removes its own sprite finishes normally and the
// sprite goes afterwards.
//
// Sprites and their tasks belong to the platform: an animated sprite must
// not outlive it. Main thread only.

#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/sprites/sprite.h"

#include <memory>
#include <vector>

struct lua_State;
class TClock;
class TScript;
class TTaskList;

class TAnimatedSprite : public TSprite {
public:
    explicit TAnimatedSprite(int layer);
    ~TAnimatedSprite() override;

    static std::shared_ptr<TAnimatedSprite> Create(int layer);

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TAnimatedSprite::GetClassId); }
    TString GetClassName() const override { return "TAnimatedSprite"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TSprite::IsKindOf(id); }

    // Each first sets the animated texture's current frame to this sprite's
    // (drawing, just before the texture draws).
    // The frame rectangle placed by its registration point (mirrored by the
    // flips as drawn), unless the sprite's record has its own hotspot.
    void GetBounds(TRect& out, const TDrawSpec& parent, int depth) override;
    bool HitTest(int x, int y, const TDrawSpec& parent, int threshold, int depth) override;
    // The animated texture follows: `texture` when it is one, else none.
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;

    std::shared_ptr<TAnimatedTexture> GetAnimatedTexture() const { return mAnimatedTexture; }
    // Null: the platform time. The running animation moves along, keeping
    // the time left to its next frame. Not owned.
    void SetClock(TClock* clock);
    // Starts the script's global `function` from its beginning ("" only
    // readies a new thread). Nothing without a prepared script and without
    // an animated texture, or without a platform.
    void Play(const TString& function);
    // An animation is under way, waiting or paused here, or (depth != 0) in
    // an animated child down to depth (-1: the whole subtree).
    bool IsPlaying(int depth) const;
    // Takes the animation and the script state out of service; the next
    // Play prepares a new state. Script: Die.
    void StopTasks();
    // Stops (paused) or restarts at once (not paused) this sprite's
    // animation, then that of animated children down to depth. Nothing,
    // children included, without an animation task here.
    void Pause(bool paused, int depth);
    // This sprite's frame index; -1 draws nothing.
    int GetFrame() const { return mFrame; }

    // The other script functions (animatedspriteapi.cpp binds them).
    // Ignored below -1; the texture's frame changes only for a valid index.
    void SetCurrentFrame(int frame);
    // One argument: next frame in that many ms, repeating; none or more:
    // stopped until a Pause(false). Then yields when the caller is this
    // sprite's coroutine with no C call between, else returns at once.
    int WaitLuaNextFrame(lua_State* L);
    // Switches to the animation `name` (sheet and mask overrides may be
    // empty): it becomes the animated and the drawn texture. False (and no
    // animated texture) when it does not load.
    bool Load(TString name, TString image, TString mask);
    // The animated texture's script text; "" without one.
    TString GetScript() const;
    void SetAlpha(float alpha) { GetSpec().mAlpha = alpha; }
    // Leaves the parent; nothing without one.
    void RemoveSprite();
    // a + (platform random mod (b - a)) in unsigned 32-bit arithmetic; a
    // when a == b.
    unsigned Random(int a, int b);

protected:
    void DrawOwn(const TDrawSpec& combined) override;

private:
    friend class TAnimScriptCall;

    void InitScript();
    void Restart();
    // Deletes a task out of service: later when a script of this sprite or
    // a pass of the frame tasks is running, else at once.
    void Dispose(TScript* task);
    // `task` out of the frame task list, stopped and kept in `deferred`,
    // whose previous task is disposed of.
    void TakeOutOfService(TScript*& task, TScript*& deferred);
    // Whether WaitLuaNextFrame may yield in `L`.
    bool CanYield(lua_State* L) const;

    int mFrame = 0;
    std::shared_ptr<TAnimatedTexture> mAnimatedTexture;
    TClock* mClock = nullptr;
    // Owned by the frame task list while in it; the deferred ones by this.
    TScript* mScriptTask = nullptr;
    TScript* mThreadTask = nullptr;
    TScript* mDeferredScriptTask = nullptr;
    TScript* mDeferredThreadTask = nullptr;
    // Nesting of script calls this sprite makes itself (Play).
    int mScriptCalls = 0;
    // Tasks disposed of during such a call, deleted in order after it.
    std::vector<TScript*> mDisposed;
};

// The sprite as an animated sprite; empty when it is another kind.
std::shared_ptr<TAnimatedSprite> ToAnimatedSprite(const std::shared_ptr<TSprite>& sprite);
