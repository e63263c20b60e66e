#pragma once
// Shared pieces of the window script tests: a headless platform whose
// start-up makes and binds the real window script, helpers to run script
// text and read globals, due passes on the fake clock, messages that count
// themselves, and widgets that answer the script functions' questions.

#include "core/platform/stringtable.h"
#include "core/platform/tasklist.h"
#include "core/script/luabinding.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/script/windowscript.h"
#include "tests/core/windows/windowtestsupport.h"

#include <algorithm>
#include <memory>
#include <string>

namespace hmtest {

// Messages alive of this kind, so a leak or a double delete shows.
inline int gCountedMessages = 0;

class TCountedMessage : public TMessage {
public:
    TCountedMessage(int type, const char* text) : TMessage(type, text, nullptr) { ++gCountedMessages; }
    ~TCountedMessage() override { --gCountedMessages; }
};

// A text window or a button as "GetLabel" and "SetLabel" see it.
class TLabelWindow : public TWindow, public TScriptLabel {
public:
    TLabelWindow(const char* name, const char* label) : mLabel(label) { SetName(name); }
    TString GetLabel() const override { return mLabel; }
    void SetLabel(const TString& label) override { mLabel = label; }

private:
    TString mLabel;
};

// A button as the script functions see it.
class TScriptButtonWindow : public TWindow, public TScriptButton {
public:
    explicit TScriptButtonWindow(const char* name) { SetName(name); }
    void SetCommand(std::unique_ptr<TLuaFunction> command) override { mCommand = std::move(command); }
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on) override { mOn = on; }
    bool OnMouseLeave() override
    {
        ++mLeaves;
        return true;
    }

    std::unique_ptr<TLuaFunction> mCommand;
    bool mOn = false;
    int mLeaves = 0;
};

class WindowScriptTest : public WindowTest {
protected:
    void AdjustServices(TPlatformServices& services) override
    {
        services.createWindowScript = &CreateWindowScript;
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        mScript = dynamic_cast<TWindowScript*>(mManager->GetScript());
        ASSERT_NE(mScript, nullptr);
        L = mScript->GetState();
        gCountedMessages = 0;
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        EXPECT_EQ(gCountedMessages, 0) << "messages leaked or deleted twice";
    }

    // Runs text in the window script (through the waiting coroutine when
    // there is one, as every engine call does).
    void Run(const std::string& text) { mScript->DoLuaString(text.c_str()); }
    // A global as text: "<nil>", "true"/"false", or tostring's text. Read
    // without running script code, so a waiting coroutine stays waiting.
    std::string Global(const char* name)
    {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        std::string text;
        switch (lua_type(L, -1)) {
        case LUA_TNIL:
            text = "<nil>";
            break;
        case LUA_TBOOLEAN:
            text = lua_toboolean(L, -1) ? "true" : "false";
            break;
        default:
            text = lua_tostring(L, -1) ? lua_tostring(L, -1)
                                       : "<" + std::string(lua_typename(L, lua_type(L, -1))) + ">";
            break;
        }
        lua_pop(L, 1);
        return text;
    }
    // The global function `name`, anchored for the engine.
    TLuaFunction* Function(const char* name)
    {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        return new TLuaFunction(L);
    }
    // Advances the fake clock and runs the frame tasks' due pass.
    void Due(uint32_t ms)
    {
        mClock.Advance(ms);
        RunTasks(*mPlatform->GetFrameTaskList(), kTaskPassDue);
    }
    // An idle event: the top modal window's tasks, messages, deletions.
    void Idle() { Send(kEventRedraw); }
    bool Waiting() const
    {
        return mScript->IsSuspended() && mScript->GetWaitState() == TWindowScript::kStateWaiting;
    }

    TWindowScript* mScript = nullptr;
    lua_State* L = nullptr;
};

// A script's text as long as it likes: "gLong", 1 MiB of control bytes.
inline constexpr const char* kLongScriptText = "gLong = string.rep('\\1', 1048576)";

// `log` quotes gLong after `logged` by its start and its length, and no
// line of it quotes more, whatever else was logged.
inline void ExpectLongTextCut(const std::string& log, const std::string& logged)
{
    std::string cut;
    for (size_t i = 0; i < kLoggedTextBytes; ++i)
        cut += "\\x01";
    cut += "... (1048576 bytes)";
    EXPECT_NE(log.find(logged + cut), std::string::npos) << log.substr(0, 300);
    for (size_t start = 0, end; start < log.size(); start = end + 1) {
        end = std::min(log.find('\n', start), log.size());
        EXPECT_LT(end - start, 2 * cut.size() + 200) << log.substr(start, 300);
    }
}

} // namespace hmtest
