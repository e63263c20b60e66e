#include "core/script/luamessagewrapper.h"

// Copies the type, text and target of the anchored message, keeping these defaults when there is
// none.
TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state) : TMessage(0, TString(), nullptr), mMessage(state)
{
    if (TMessage* message = mMessage.GetMessage()) {
        mType = message->GetType();
        mText = message->GetText();
        SetTarget(message->GetTarget());
    }
}
