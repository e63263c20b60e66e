#pragma once
// A message that carries a script's message: it anchors the message
// userdata and copies its type, text and target, so the script's message
// stays alive as long as this wrapper does.

#include "core/script/luamessage.h"
#include "core/script/message.h"

#include <memory>

class TLuaMessageWrapper : public TMessage {
public:
    // Pops the value on the top of the stack. A value that is not a message
    // is still anchored, and the copy is type 0, "" and no target.
    explicit TLuaMessageWrapper(lua_State* state);

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TLuaMessageWrapper::GetClassId); }
    TString GetClassName() const override { return "TLuaMessageWrapper"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TMessage::IsKindOf(id); }

    // The anchored script message (null when it was not a message).
    TMessage* GetScriptMessage() const { return mMessage.GetMessage(); }
    // Pushes the anchored value onto the state's main thread; the state
    // must be open.
    void PushScriptMessage() const { mMessage.Push(); }

private:
    TLuaMessage mMessage;
};
