#pragma once
// A message to a window: a type code (its meaning belongs to the window
// subsystem), a text and an optional target window. Once pushed into a
// script (PushLuaMessage) a message belongs to its userdata.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

class TWindow;

class TMessage {
public:
    // `target` may be null; it is never owned nor called.
    TMessage(int type, TString text, TWindow* target) : mType(type), mText(text), mTarget(target) {}
    virtual ~TMessage() = default;
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TMessage::GetClassId); }
    virtual TString GetClassName() const { return "TMessage"; }
    virtual bool IsKindOf(TClassId id) const { return id == GetClassId(); }

    int GetType() const { return mType; }
    const TString& GetText() const { return mText; }
    TWindow* GetTarget() const { return mTarget; }

protected:
    int mType;
    TString mText;
    TWindow* mTarget;
};
