/*
 * Tests of the button widget on a panel inside a pushed modal window. Pointer events go either
 * through the window manager or straight to the button, keys go to the modal window, and radio
 * groups form among sibling buttons. Each button carries one image per layer and both sounds. A
 * sound-noting subclass writes "sound <slot>" to the shared log instead of playing anything, so
 * Deliver can compare sounds and the panel's messages as one ordered list once pending messages
 * are processed.
 */
#include "core/script/message.h"
#include "core/sound/sound.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/windowmessages.h"
#include "tests/core/windows/widgets/widgettestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hmtest;

namespace {

class Button : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mModal = Push("dialog");
        // The panel sits at (0, 0), so points sent to the manager are panel coordinates too, and
        // the default button covers (10, 10) to (110, 50).
        mPanel = Add(mModal, "panel", {0, 0, 400, 300});
    }

    // A button at (10, 10), 100 x 40, of `type`, with one image per layer
    // (named "look<layer>") and both sounds.
    TSoundNotingButton* MakeButton(const char* name, int type = TButton::kPush, TWindow* parent = nullptr,
                                   int options = 0)
    {
        auto* button = new TSoundNotingButton(&log);
        button->SetName(name);
        button->SetType(type);
        button->SetOptions(options);
        button->MoveTo(10, 10);
        button->SetSize(100, 40);
        for (int layer = 0; layer < int(TButton::kLayers); ++layer) {
            auto* look = new TImage(true);
            look->SetName(TString::Format("look%d", layer));
            // The current layer is set before AddChild so that each image is filed under its own
            // layer, which GetCurrentLayer later reports.
            button->SetCurrentLayer(layer);
            button->AddChild(look, true);
        }
        // Both sounds are set so that the rollover and the click each leave a log line; one test
        // later clears the click sound to silence it.
        button->SetSound(TButton::kSoundClick, std::make_shared<TSound>());
        button->SetSound(TButton::kSoundRollover, std::make_shared<TSound>());
        (parent ? parent : mPanel)->AddChild(button, true);
        return button;
    }

    // Messages delivered to the panel and sounds, in order.
    TLines Deliver()
    {
        // Posted messages are processed first so that their lines are already in the log; the
        // filter drops the other windows' event lines.
        mManager->ProcessMessages();
        TLines seen;
        for (const std::string& line : Take())
            if (line.rfind("panel: message", 0) == 0 || line.rfind("sound", 0) == 0)
                seen.push_back(line);
        return seen;
    }

    TModalWindow* mModal = nullptr;
    TProbe* mPanel = nullptr;
};

TEST_F(Button, PlainButtonFollowsThePointerAndClicksOnlyOnARelease)
{
    TSoundNotingButton* button = MakeButton("ok");
    EXPECT_EQ(button->GetCurrentLayer(), 0);

    Send(kEventMouseMove, 50, 30);
    EXPECT_EQ(button->GetState(), TButton::kStateRollover);
    // Layers as this test expects them: 0 when up, 1 when pressed, 2 on rollover.
    EXPECT_EQ(button->GetCurrentLayer(), 2);
    Send(kEventMouseMove, 60, 30); // still over it: no second rollover sound
    Send(kEventMouseDown, 60, 30);
    EXPECT_EQ(button->GetCurrentLayer(), 1);
    Send(kEventMouseUp, 60, 30);
    EXPECT_EQ(button->GetState(), TButton::kStateRollover);
    // The release enters rollover again, with its sound.
    EXPECT_EQ(Deliver(), (TLines{"sound 2", "sound 1", "sound 2", "panel: message 3 ok"}));

    // Released off the button: nothing clicked, back up.
    Send(kEventMouseDown, 60, 30);
    // Releasing at (300, 200), outside the button, returns it to up with no message and, as
    // Deliver shows, no sound.
    Send(kEventMouseUp, 300, 200);
    EXPECT_EQ(button->GetState(), TButton::kStateUp);
    EXPECT_EQ(button->GetCurrentLayer(), 0);
    EXPECT_EQ(Deliver(), TLines{});
}

TEST_F(Button, HiddenButtonClicksSilently)
{
    TSoundNotingButton* button = MakeButton("ok");
    // Clearing every flag hides the button. The calls below go straight to it in its own
    // coordinates, and it still posts its click but plays neither sound.
    button->SetFlags(0);
    ASSERT_FALSE(button->IsShown());
    button->OnMouseMove({5, 5});
    button->OnMouseDown({5, 5});
    button->OnMouseUp({5, 5});
    EXPECT_EQ(Deliver(), (TLines{"panel: message 3 ok"}));
}

TEST_F(Button, ToggleShowsItsOnLooks)
{
    TSoundNotingButton* button = MakeButton("lamp", TButton::kToggle);
    struct Step {
        int event, x, y;
        int layer;
        bool on;
    };
    // When on, the looks use the layers in a swapped order: on and up shows 1, on and hovered
    // shows 3, on and pressed shows 0. When off, it uses 0, 2 and 1 as a push button does.
    const Step steps[] = {
        {kEventMouseMove, 50, 30, 2, false},  // hover, off
        {kEventMouseDown, 50, 30, 1, false},  // pressed, off
        {kEventMouseUp, 50, 30, 3, true},     // turned on, still hovered
        {kEventMouseMove, 300, 200, 1, true}, // left: on, up
        {kEventMouseMove, 50, 30, 3, true},
        {kEventMouseDown, 50, 30, 0, true}, // pressed while on
        {kEventMouseUp, 50, 30, 2, false},  // off again
    };
    for (const Step& step : steps) {
        Send(step.event, step.x, step.y);
        EXPECT_EQ(button->GetCurrentLayer(), step.layer) << "event " << step.event << " at " << step.x;
        EXPECT_EQ(button->GetToggleState(), step.on) << "event " << step.event << " at " << step.x;
    }
}

TEST_F(Button, RadioButtonTurnsOffOnlyItsGroup)
{
    // a and d both begin groups, so a, b and c form one group and d forms its own; turning a
    // button on turns off only the others in its group.
    TButton* a = MakeButton("a", TButton::kRadio, nullptr, TButton::kOptionBeginGroup);
    TButton* b = MakeButton("b", TButton::kRadio);
    TButton* c = MakeButton("c", TButton::kRadio);
    TButton* d = MakeButton("d", TButton::kRadio, nullptr, TButton::kOptionBeginGroup);
    a->SetToggleState(true);
    b->SetToggleState(true); // b turns a off
    EXPECT_FALSE(a->GetToggleState());
    a->SetToggleState(true);
    d->SetToggleState(true);
    // c, in a's group, turns a and b off, but d, which lies past the next group start, stays on.
    c->SetToggleState(true);
    EXPECT_FALSE(a->GetToggleState());
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_TRUE(c->GetToggleState());
    EXPECT_TRUE(d->GetToggleState());

    // Without any group start, nothing else is turned off.
    TProbe* other = Add(mModal, "other", {0, 0, 400, 300});
    // e and f sit on another panel with no group start, so turning f on leaves e on.
    TButton* e = MakeButton("e", TButton::kRadio, other);
    TButton* f = MakeButton("f", TButton::kRadio, other);
    e->SetToggleState(true);
    f->SetToggleState(true);
    EXPECT_TRUE(e->GetToggleState());
}

TEST_F(Button, EnterAndEscapeClickTheDefaultAndCancelButtonsWithoutSound)
{
    MakeButton("yes", TButton::kPush, nullptr, TButton::kOptionDefault);
    MakeButton("no", TButton::kPush, nullptr, TButton::kOptionCancel);
    // 13 and 27 are the Enter and Escape characters. Sent to the modal window, they click the
    // default button and the cancel button in that order, with neither sound.
    mModal->OnChar(13);
    mModal->OnChar(27);
    EXPECT_EQ(Deliver(), (TLines{"panel: message 3 yes", "panel: message 3 no"}));
}

TEST_F(Button, HotKeyActivatesWithTheClickSound)
{
    MakeButton("go");
    mModal->RegisterHotKey("g", "go");
    // Upper-case 'G' with no modifiers matches the hot key registered as "g". It clicks "go" with
    // the click sound only, because the pointer never rolled over the button.
    mModal->OnKeyDown('G', 0);
    EXPECT_EQ(Deliver(), (TLines{"sound 1", "panel: message 3 go"}));
}

TEST_F(Button, CloseButtonClosesItsModalFirst)
{
    MakeButton("done", TButton::kPush, nullptr, TButton::kOptionClose);
    Send(kEventMouseMove, 50, 30);
    Send(kEventMouseDown, 50, 30);
    Send(kEventMouseUp, 50, 30);
    // Processing the click's messages closes the button's modal window, so that window is no
    // longer on top.
    mManager->ProcessMessages();
    EXPECT_NE(mManager->GetTopModal(), mModal);
}

// Records "action" and may take the button out of the tree.
class TRecordingAction : public TButton::Action {
public:
    TRecordingAction(TLines* log, bool detach) : mLog(log), mDetach(detach) {}
    // The logged line is shaped like a panel message so Deliver keeps it; with detach set, Run
    // removes the button from its parent while the click is still being handled.
    void Run(TButton& button) override
    {
        mLog->push_back("panel: message action");
        if (mDetach)
            button.GetParent()->RemoveChild(&button);
    }

private:
    TLines* mLog;
    bool mDetach;
};

TEST_F(Button, ActionThatDetachesTheButtonSuppressesItsMessage)
{
    TSoundNotingButton* button = MakeButton("gone");
    button->SetAction(new TRecordingAction(&log, true));
    // With the click sound cleared, only the rollover's "sound 2" precedes the action's line.
    button->SetSound(TButton::kSoundClick, std::shared_ptr<TSound>());
    Send(kEventMouseMove, 50, 30);
    Send(kEventMouseDown, 50, 30);
    Send(kEventMouseUp, 50, 30);
    // Removed during its own action, the button goes back to up and posts no message. No parent
    // holds it any more, so the test deletes it.
    EXPECT_EQ(button->GetState(), TButton::kStateUp);
    EXPECT_EQ(Deliver(), (TLines{"sound 2", "panel: message action"}));
    delete button;
}

// A 10 x 10 mask lit on its left half, on a 20 x 20 button: the mask is
// stretched over the button.
TEST_F(Button, HitMaskIsSampledAtTheButtonsSize)
{
    // The mask starts with fill 0. Pitch counts pixels, so row y begins pitch * 4 bytes in, and
    // the first 5 pixels (20 bytes) of each row are set to 0xFF.
    std::shared_ptr<TTexture> mask = MakeTexture(10, 10, false, 0);
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(mask->Lock(pixels, pitch));
    for (int y = 0; y < 10; ++y)
        std::memset(pixels + size_t(y) * size_t(pitch) * 4, 0xFF, 5 * 4);
    mask->Unlock();

    TSoundNotingButton* button = MakeButton("shape");
    button->SetSize(20, 20);
    button->SetHitMask(mask);
    struct Case {
        int x, y;
        bool onShape;
    };
    // Each button coordinate maps to half of it on the mask. x = 9 lands on lit pixel 4 and x = 10
    // on dark pixel 5, and (8, 15) reads pixel (4, 7).
    const Case cases[] = {{2, 2, true}, {8, 15, true}, {9, 5, true}, {10, 5, false}, {15, 5, false}, {19, 19, false}};
    for (const Case& c : cases) {
        // OnMouseMove returns whether the point lies on the shape, and the state becomes rollover
        // or up to match.
        EXPECT_EQ(button->OnMouseMove({c.x, c.y}), c.onShape) << c.x << "," << c.y;
        EXPECT_EQ(button->GetState(), c.onShape ? TButton::kStateRollover : TButton::kStateUp) << c.x;
    }
    // A press on the dark part is taken and does nothing.
    EXPECT_TRUE(button->OnMouseDown({15, 5}));
    button->OnMouseUp({15, 5});
    EXPECT_EQ(button->GetState(), TButton::kStateUp);
    // Only the first move onto the shape logged its rollover sound; the press and release on the
    // dark part neither click nor sound.
    EXPECT_EQ(Deliver(), (TLines{"sound 2"}));
}

} // namespace
