// Conversations: who speaks each message, the portraits, the end with its
// continuation, conversations without messages, abandoned conversations
// and the help texts.

#include "game/windows/dialogue.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <vector>

namespace {

using hmtest::GameWindowTest;

// Counts its runs and its destruction.
class TCountedContinue : public TDialogue::FncContinue {
public:
    // Keeps references, not copies, so the two counters it bumps must outlive it; the tests read
    // them after the dialogue has run, dropped or deleted this object.
    TCountedContinue(int& runs, int& deaths) : mRuns(runs), mDeaths(deaths) {}
    // Counting destruction apart from runs lets a test tell a continuation dropped unrun (a death
    // without a run) from one that ran and was deleted later.
    ~TCountedContinue() override { ++mDeaths; }
    void Run() override { ++mRuns; }

private:
    int& mRuns;
    int& mDeaths;
};

class DialogueTest : public GameWindowTest {
protected:
    // The dialogue script is read after the base setup so that a window named "Dialogue" exists;
    // the assert stops here if the base setup already failed fatally, since the script needs its
    // root and engine.
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Run("ReadFile('scripts/dialogue.lua')");
        mDialogue = Find<TDialogue>("Dialogue");
        ASSERT_NE(mDialogue, nullptr);
    }
    // Each call makes a new continuation tied to the same two fixture counters, so mRuns and
    // mDeaths add up over every continuation made this way.
    std::unique_ptr<TDialogue::FncContinue> Counted()
    {
        return std::make_unique<TCountedContinue>(mRuns, mDeaths);
    }
    // Cuts the portrait's file down to the part from "character" up to ".png", e.g.
    // "conversation/character3.png" plus the loader's addition gives "character3"; without either
    // mark the whole name comes back, and "<missing>" when no image window is found.
    std::string Portrait()
    {
        auto* image = dynamic_cast<hmtest::TTestImage*>(mRoot->FindChild("convMugShotImg", -1));
        if (!image)
            return "<missing>";
        // The file as loaded: "conversation/character<n>.png" and what the
        // loader adds after it.
        const size_t start = image->mFile.find("character");
        const size_t end = image->mFile.find(".png");
        return start == std::string::npos || end == std::string::npos
                   ? image->mFile
                   : image->mFile.substr(start, end - start);
    }

    TDialogue* mDialogue = nullptr;
    int mRuns = 0;
    int mDeaths = 0;
};

TEST_F(DialogueTest, EachMessageGoesToTheFirstCharacterFromTheSpeakerOn)
{
    const struct {
        const char* id;
        std::vector<int> speakers;
        std::vector<const char*> texts;
    } cases[] = {
        {"t3", {3}, {"Third speaks first"}},
        {"alt", {1, 2, 1, 2}, {"a1", "a2", "a3", "a4"}},
        {"order", {1, 1, 4, 1}, {"o1", "o2", "o3", "o4"}},
        // Characters 2 and 5 both have message 1: from speaker 1, 2 comes
        // first.
        {"both", {2}, {"two"}},
    };
    // Each case reads the script again for a fresh Dialogue window, since the previous case ended
    // its own; Idle at the end lets the ended window be deleted before the next read.
    for (const auto& c : cases) {
        Run("ReadFile('scripts/dialogue.lua')");
        TDialogue* dialogue = Find<TDialogue>("Dialogue");
        ASSERT_NE(dialogue, nullptr) << c.id;
        dialogue->StartConversation(c.id, nullptr);
        for (size_t i = 0; i < c.speakers.size(); ++i) {
            // The first message shows as soon as the conversation starts; each later one needs an
            // advance through the script's function.
            if (i > 0)
                Run("conversationAdvance()");
            EXPECT_EQ(dialogue->GetSpeaker(), c.speakers[i]) << c.id << " message " << i + 1;
            EXPECT_EQ(Text("convTxt"), c.texts[i]) << c.id << " message " << i + 1;
        }
        // One advance past the last message ends the conversation and takes the window off its
        // parent.
        Run("conversationAdvance()");
        EXPECT_EQ(dialogue->GetParent(), nullptr) << c.id << " ends after its last message";
        Idle();
    }
}

TEST_F(DialogueTest, PortraitsFollowTheSpeaker)
{
    mDialogue->StartConversation("t3", nullptr);
    EXPECT_EQ(Portrait(), "character3");
    Run("ReadFile('scripts/dialogue.lua')");
    TDialogue* second = Find<TDialogue>("Dialogue");
    ASSERT_NE(second, nullptr);
    // The conversation restarts on the first window, not on second, so its speaker from "t3" still
    // applies.
    mDialogue->StartConversation("alt", nullptr);
    std::vector<std::string> seen{Portrait()};
    for (int i = 0; i < 3; ++i) {
        mDialogue->Advance();
        seen.push_back(Portrait());
    }
    // The speaker carries over from "t3": message 1 of "alt" is found
    // from character 3 on, wrapping round to 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"character1", "character2", "character1", "character2"}));
}

TEST_F(DialogueTest, TheEndRunsTheContinuationOnceAndRemovesTheWindows)
{
    mDialogue->StartConversation("alt", Counted());
    EXPECT_TRUE(Shown("convBg"));
    // Three advances reach message 4 of "alt" without ending it, so the continuation must not have
    // run yet.
    for (int i = 0; i < 3; ++i)
        mDialogue->Advance();
    EXPECT_EQ(mRuns, 0);
    Run("conversationAdvance()");
    EXPECT_EQ(mRuns, 1);
    EXPECT_EQ(mRoot->FindChild("convBg", -1), nullptr) << "gone from the screen at once";
    EXPECT_EQ(mRoot->FindChild("Dialogue", -1), nullptr);
    // The windows leave the tree at once, but deletion, and the continuation's with it, waits for
    // the next event; the script function stays defined until then.
    EXPECT_EQ(mDeaths, 0) << "deleted with the window, at the next event";
    EXPECT_EQ(Global("conversationAdvance"), "<function>");
    Idle();
    EXPECT_EQ(mDeaths, 1);
    EXPECT_EQ(mRuns, 1);
    EXPECT_EQ(Global("conversationAdvance"), "<nil>");
}

TEST_F(DialogueTest, AConversationWithoutMessagesEndsAtOnce)
{
    // With no messages, the continuation runs inside StartConversation itself, and the window is
    // gone before the call returns.
    mDialogue->StartConversation("nobody-pre", Counted());
    EXPECT_EQ(mRuns, 1);
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
}

TEST_F(DialogueTest, StartingAnotherConversationDropsTheFirstContinuationUnrun)
{
    mDialogue->StartConversation("alt", Counted());
    mDialogue->Advance();
    int secondRuns = 0;
    int secondDeaths = 0;
    // Starting again destroys the first continuation without running it and restarts at message 1;
    // the four advances after it run only the second.
    mDialogue->StartConversation("alt", std::make_unique<TCountedContinue>(secondRuns, secondDeaths));
    EXPECT_EQ(mDeaths, 1);
    EXPECT_EQ(mRuns, 0);
    EXPECT_EQ(mDialogue->GetMessageNumber(), 1);
    EXPECT_EQ(Text("convTxt"), "a1");
    for (int i = 0; i < 4; ++i)
        mDialogue->Advance();
    EXPECT_EQ(secondRuns, 1);
    EXPECT_EQ(mRuns, 0);
}

TEST_F(DialogueTest, AHelpTextShowsPortraitTwoAndTheNextAdvanceClosesIt)
{
    // The help text uses the id "dialogue" and character 2's portrait, and the first advance
    // closes it.
    mDialogue->ShowHintHelp();
    EXPECT_EQ(Text("convTxt"), "Use a hint");
    EXPECT_EQ(Portrait(), "character2");
    EXPECT_EQ(mDialogue->GetConversationId(), TString("dialogue"));
    mDialogue->Advance();
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
}

TEST_F(DialogueTest, WithoutItsTextWindowNothingMoves)
{
    TWindow* text = mRoot->FindChild("convTxt", -1);
    // Detached from its parent before deletion; with convTxt gone, the start leaves the message
    // number at 0, runs nothing and keeps the window.
    text->GetParent()->RemoveChild(text);
    delete text;
    mDialogue->StartConversation("alt", Counted());
    EXPECT_EQ(mDialogue->GetMessageNumber(), 0);
    EXPECT_EQ(mRuns, 0);
    EXPECT_NE(Find<TDialogue>("Dialogue"), nullptr);
}

} // namespace
