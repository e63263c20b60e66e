#pragma once
// A message to a window: a type code (its meaning belongs to the window
// subsystem), a text and an optional target window. Once pushed into a
// script (PushLuaMessage) a message belongs to its userdata.
//
// Scripts may keep a message long after its target window is gone, so the
// target is held by address and serial number and read back only while that
// window still lives (RegisterMessageTarget): a stale target reads as none,
// never as freed memory or as a newer window at the same address.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <cstdint>

class TWindow;

class TMessage {
public:
    // `target` may be null; it is never owned nor called.
    TMessage(int type, TString text, TWindow* target) : mType(type), mText(text) { SetTarget(target); }
    virtual ~TMessage() = default;
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TMessage::GetClassId); }
    virtual TString GetClassName() const { return "TMessage"; }
    virtual bool IsKindOf(TClassId id) const { return id == GetClassId(); }

    int GetType() const { return mType; }
    const TString& GetText() const { return mText; }
    // The target while it lives; null when there is none or it was deleted.
    TWindow* GetTarget() const;
    // A window that is not registered (or null) makes the message targetless.
    void SetTarget(TWindow* target);

protected:
    int mType;
    TString mText;

private:
    TWindow* mTarget = nullptr;
    uint32_t mTargetSerial = 0;
};

// Every window enters itself with its serial number for its lifetime; a
// message can only name a registered window. Main thread only.
void RegisterMessageTarget(const TWindow* window, uint32_t serial);
void UnregisterMessageTarget(const TWindow* window);
