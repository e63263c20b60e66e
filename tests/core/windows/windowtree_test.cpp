// The window tree: flags, children, z order, finding and visiting windows,
// hit testing through hidden ancestors and modal boundaries, covering
// reports, animations and what a deleted window leaves behind.

#include "core/windows/windowanim.h"
#include "core/windows/windowspider.h"
#include "tests/support/costratio.h"
#include "windowtestsupport.h"

namespace {

using hmtest::TLines;
using hmtest::TProbe;
using hmtest::WindowTest;

std::vector<std::string> Names(const TWindow& parent)
{
    std::vector<std::string> names;
    for (const TWindow* child : parent.GetChildren())
        names.push_back(child->GetName().CStr());
    return names;
}

// A modal window made outside the window manager, for trees without a stack.
class TLooseModal : public TModalWindow {};

TEST(WindowTree, SetFlagsKeepsTheClassBitsAndDropsTheHighOnes)
{
    TWindow plain;
    EXPECT_EQ(plain.GetFlags(), uint32_t(kWindowVisible));
    plain.SetFlags(0xFFFFFFFF);
    EXPECT_EQ(plain.GetFlags(), 0xFF00u);
    TLooseModal modal;
    EXPECT_EQ(modal.GetFlags(), uint32_t(kWindowModal | kWindowTakesFocus | kWindowVisible));
    modal.SetFlags(0);
    EXPECT_EQ(modal.GetFlags(), uint32_t(kWindowModal | kWindowTakesFocus));
}

TEST(WindowTree, ClassIdentityFollowsTheBases)
{
    TLooseModal modal;
    EXPECT_TRUE(modal.IsKindOf(TWindow::GetFactory()));
    EXPECT_TRUE(modal.IsKindOf(TModalWindow::GetFactory()));
    EXPECT_FALSE(modal.IsKindOf(TScreen::GetFactory()));
    EXPECT_EQ(WindowCast<TModalWindow>(static_cast<TWindow*>(&modal)), &modal);
    // Identity functions make nothing; factories make a window.
    EXPECT_EQ(CreateWindowFromFactory(TModalWindow::GetFactory()), nullptr);
    EXPECT_EQ(CreateWindowFromFactory(TScreen::GetFactory()), nullptr);
    std::unique_ptr<TWindow> made(CreateWindowFromFactory(TWindow::GetFactory()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), TString("TWindow"));
}

TEST(WindowTree, IdStringsAreTheIdInEightHexColumns)
{
    TWindow a;
    TWindow b;
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(a.GetIdString(), TString::Format("%8x", a.GetId()));
    EXPECT_EQ(a.GetIdString().Length(), 8);
}

TEST(WindowTree, RefusedAttachmentTakesOutTheChildItself)
{
    TLines log;
    TWindow parent;
    auto* a = new TProbe("a", TRect(0, 0, 10, 10), &log);
    auto* b = new TProbe("b", TRect(0, 0, 10, 10), &log);
    EXPECT_TRUE(parent.AddChild(a, true));
    EXPECT_TRUE(parent.AddChild(b, false));
    EXPECT_EQ(Names(parent), (std::vector<std::string>{"b", "a"}));
    // a is a child already and not at the front: refusing takes out a, not b.
    a->refuseAttach = true;
    EXPECT_FALSE(parent.AddChild(a, true));
    EXPECT_EQ(Names(parent), (std::vector<std::string>{"b"}));
    EXPECT_EQ(a->GetParent(), nullptr);
    delete a;
    // A new child refused leaves nothing behind either.
    auto* c = new TProbe("c", TRect(0, 0, 10, 10), &log);
    c->refuseAttach = true;
    EXPECT_FALSE(parent.AddChild(c, true));
    EXPECT_EQ(Names(parent), (std::vector<std::string>{"b"}));
    delete c;
}

// A window joins a tree with the whole tree under it: it is refused when
// the deepest window it brings would lie past the bound, wherever that
// tree was built, and left as it was. Every window of a tree joined or
// taken out again counts its depth from the new top.
TEST(WindowTree, AChildIsRefusedWhenItsOwnTreeWouldNestPastTheBound)
{
    // A chain of `levels` new windows under `top`; the last of them.
    auto chain = [](TWindow* top, int levels) {
        TWindow* last = top;
        for (int i = 0; i < levels; ++i) {
            auto* next = new TWindow();
            EXPECT_TRUE(last->AddChild(next, false));
            last = next;
        }
        return last;
    };
    const struct {
        int parentDepth;
        int height;
        bool added;
    } cases[] = {
        {kMaxWindowDepth - 2, 0, true},       {kMaxWindowDepth - 1, 0, false},
        {0, kMaxWindowDepth - 2, true},       {0, kMaxWindowDepth - 1, false},
        {2000, kMaxWindowDepth - 2002, true}, {2000, kMaxWindowDepth - 2001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentDepth << " + 1 + " << c.height);
        TWindow root;
        TWindow* parent = chain(&root, c.parentDepth);
        auto* child = new TWindow();
        TWindow* deepest = chain(child, c.height);
        ASSERT_EQ(deepest->GetDepth(), c.height);
        EXPECT_EQ(parent->AddChild(child, true), c.added);
        EXPECT_EQ(child->GetParent(), c.added ? parent : nullptr);
        EXPECT_EQ(deepest->GetDepth(), c.added ? c.parentDepth + 1 + c.height : c.height);
        parent->RemoveChild(child);
        EXPECT_EQ(deepest->GetDepth(), c.height);
        delete child;
    }
}

class TRefusingWindow : public TWindow {
public:
    bool OnAttached() override { return false; }
};

// Scripts make windows as wide as they like: a join costs the same however
// many siblings the child gets, whether it is taken, refused by its own
// OnAttached, or a child already (the one at the back, here). So a
// thousand joins under a window of 64000 children cost about what they
// cost under one of 1000; a search of the siblings at each join made
// them some 40 times as slow.
TEST(WindowTree, AJoinCostsTheSameHoweverManySiblingsThereAre)
{
    std::unique_ptr<TWindow> parent;
    TWindow* back = nullptr;
    auto widen = [&](int siblings) {
        return [&, siblings] {
            parent = std::make_unique<TWindow>();
            back = new TWindow();
            parent->AddChild(back, false);
            for (int i = 1; i < siblings; ++i)
                parent->AddChild(new TWindow(), false);
        };
    };
    constexpr int kJoins = 1000;
    auto join = [&] {
        for (int i = 0; i < kJoins; ++i) {
            EXPECT_TRUE(parent->AddChild(new TWindow(), true));
            auto* refusing = new TRefusingWindow();
            EXPECT_FALSE(parent->AddChild(refusing, true));
            delete refusing;
            EXPECT_TRUE(parent->AddChild(back, false));
        }
    };
    constexpr int kFew = 1000;
    constexpr int kMany = 64000;
    const hmtest::TCostRatio cost = hmtest::MeasureCostRatio(5, {widen(kFew), join}, {widen(kMany), join});
    EXPECT_LT(cost.Ratio(), 8.0) << kJoins << " joins beside " << kFew << " in " << cost.mFirstSeconds
                                 << " s, beside " << kMany << " in " << cost.mSecondSeconds << " s";
    EXPECT_EQ(parent->GetChildren().size(), size_t(kMany + kJoins));
    EXPECT_EQ(parent->GetChildren().back(), back);
}

TEST(WindowTree, ZOrderModes)
{
    struct {
        const char* what;
        const char* window;
        int mode;
        const char* sibling;
        std::vector<std::string> order; // front first
    } cases[] = {
        {"to the back", "a", 0, nullptr, {"b", "c", "d", "a"}},
        {"to the front", "c", 1, nullptr, {"c", "a", "b", "d"}},
        {"one frontwards", "c", 2, nullptr, {"a", "c", "b", "d"}},
        {"one frontwards at the front", "a", 2, nullptr, {"a", "b", "c", "d"}},
        {"one backwards", "b", 3, nullptr, {"a", "c", "b", "d"}},
        {"one backwards at the back", "d", 3, nullptr, {"a", "b", "c", "d"}},
        {"in front of a sibling", "d", 4, "b", {"a", "d", "b", "c"}},
        {"in front of a stranger: the back", "a", 4, "x", {"b", "c", "d", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWindow parent;
        TWindow stranger;
        for (const char* name : {"d", "c", "b", "a"}) {
            auto* child = new TWindow();
            child->SetName(name);
            parent.AddChild(child, false);
        }
        TWindow* sibling = c.sibling ? parent.FindChild(c.sibling, 1) : nullptr;
        if (c.sibling && !sibling)
            sibling = &stranger;
        parent.FindChild(c.window, 1)->SetZOrderRelative(c.mode, sibling);
        EXPECT_EQ(Names(parent), c.order);
    }
}

TEST(WindowTree, FindChildSearchesFrontToBackWithinTheDepth)
{
    TWindow root;
    root.SetName("root");
    auto* a = new TWindow();
    a->SetName("a");
    auto* deep = new TWindow();
    deep->SetName("x");
    a->AddChild(deep, false);
    auto* shallow = new TWindow();
    shallow->SetName("x");
    root.AddChild(shallow, false);
    root.AddChild(a, false); // a is in front of the shallow x
    EXPECT_EQ(root.FindChild("root", 0), &root);
    EXPECT_EQ(root.FindChild("x", 0), nullptr);
    EXPECT_EQ(root.FindChild("x", 1), shallow);
    EXPECT_EQ(root.FindChild("x", -1), deep);
    EXPECT_EQ(root.FindChild("y", -1), nullptr);
}

// Removes and deletes every child it visits, keeping their names.
class TTakeAway : public TWindowSpider {
public:
    explicit TTakeAway(TWindow* parent) : mParent(parent) {}
    bool Visit(TWindow* window) override
    {
        seen.push_back(window->GetName().CStr());
        mParent->RemoveChild(window);
        delete window;
        return seen.size() < limit;
    }
    std::vector<std::string> seen;
    size_t limit = 100;

private:
    TWindow* mParent;
};

TEST(WindowTree, VisitorsMayRemoveTheChildTheyVisit)
{
    for (bool backToFront : {false, true}) {
        SCOPED_TRACE(backToFront);
        TWindow parent;
        for (const char* name : {"c", "b", "a"}) {
            auto* child = new TWindow();
            child->SetName(name);
            parent.AddChild(child, false);
        }
        TTakeAway spider(&parent);
        spider.limit = 2;
        parent.VisitChildren(spider, backToFront);
        EXPECT_EQ(spider.seen,
                  backToFront ? (std::vector<std::string>{"c", "b"}) : (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(parent.GetChildren().size(), 1u);
        spider.limit = 100;
        parent.VisitChildren(spider, backToFront);
        EXPECT_TRUE(parent.GetChildren().empty());
    }
}

class Tree : public WindowTest {};

TEST_F(Tree, HiddenAncestorsHideTheirChildrenFromHitTests)
{
    TModalWindow* modal = Push("dialog");
    TProbe* panel = Add(modal, "panel", TRect(100, 100, 300, 300));
    TProbe* button = Add(panel, "button", TRect(10, 10, 50, 50));
    const TPoint at{120, 120};
    EXPECT_EQ(modal->GetWindowAt(at, -1), button);
    // A limited depth answers only when the walk ends within it.
    EXPECT_EQ(modal->GetWindowAt(at, 3), button);
    EXPECT_EQ(modal->GetWindowAt(at, 2), nullptr);
    EXPECT_EQ(modal->HitTestChildren(at), panel);
    EXPECT_EQ(modal->GetWindowAt(at, 0), nullptr);
    panel->SetFlags(0);
    EXPECT_EQ(modal->GetWindowAt(at, -1), modal);
    EXPECT_EQ(panel->HitTestChildren(TPoint{20, 20}), panel);
    // Right and bottom edges are outside.
    panel->SetFlags(kWindowVisible);
    EXPECT_EQ(modal->GetWindowAt(TPoint{149, 149}, -1), button);
    EXPECT_EQ(modal->GetWindowAt(TPoint{150, 150}, -1), panel);
    EXPECT_EQ(modal->GetWindowAt(TPoint{299, 299}, -1), panel);
    EXPECT_EQ(modal->GetWindowAt(TPoint{300, 120}, -1), modal);
}

TEST_F(Tree, VisibilityIsJudgedUpToTheModalBoundary)
{
    TModalWindow* lower = Push("lower");
    TModalWindow* upper = Push("upper");
    TProbe* inside = Add(upper, "inside", TRect(0, 0, 50, 50));
    // A hidden window above the boundary does not hide the modal window's
    // own children.
    lower->SetFlags(0);
    EXPECT_TRUE(inside->IsShown());
    EXPECT_EQ(upper->GetWindowAt(TPoint{5, 5}, -1), inside);
    upper->SetFlags(0);
    EXPECT_FALSE(inside->IsShown());
    EXPECT_EQ(upper->GetWindowAt(TPoint{5, 5}, -1), upper);
}

TEST_F(Tree, OpaqueChildrenOfTheModalsSizeCoverIt)
{
    TModalWindow* modal = Push("dialog");
    ASSERT_EQ(modal->GetWidth(), 800); // took its parent's size
    EXPECT_FALSE(modal->GetFlags() & kWindowOpaque);
    TProbe* backdrop = Add(modal, "backdrop", TRect(0, 0, 800, 600));
    backdrop->SetFlags(kWindowVisible | kWindowOpaque);
    EXPECT_TRUE(modal->GetFlags() & kWindowOpaque);
    backdrop->SetSize(400, 600); // no longer the root's size
    EXPECT_FALSE(modal->GetFlags() & kWindowOpaque);
    backdrop->SetSize(800, 600);
    EXPECT_TRUE(modal->GetFlags() & kWindowOpaque);
    modal->RemoveChild(backdrop);
    EXPECT_FALSE(modal->GetFlags() & kWindowOpaque);
    modal->AddChild(backdrop, false);
    backdrop->SetFlags(kWindowVisible | kWindowOpaque);
    EXPECT_TRUE(modal->GetFlags() & kWindowOpaque);
    modal->RemoveChild(backdrop);
    delete backdrop;
    EXPECT_FALSE(modal->GetFlags() & kWindowOpaque);
}

TEST_F(Tree, ADeletedWindowIsForgottenAsFocusHoverAndFocusChild)
{
    TModalWindow* modal = Push("dialog");
    TProbe* field = Add(modal, "field", TRect(0, 0, 10, 10));
    modal->SetFocusChild(field);
    EXPECT_EQ(mManager->GetFocusWindow(), field);
    mManager->AddHover(field);
    modal->RemoveChild(field);
    delete field;
    EXPECT_EQ(mManager->GetFocusWindow(), nullptr);
    EXPECT_EQ(modal->GetFocusChild(), nullptr);
    EXPECT_FALSE(mManager->IsHovering(field));
}

TEST_F(Tree, AnimationsRunOnTheirModalWindowsClock)
{
    TProbe outside("outside", TRect(), &log);
    EXPECT_EQ(outside.GetAnimation(), nullptr);
    TModalWindow* modal = Push("dialog");
    TProbe* spinner = Add(modal, "spinner", TRect(0, 0, 10, 10));
    spinner->StartAnimation(100, true, true, false);
    TWindowAnim* animation = spinner->GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetWindow(), spinner);
    modal->RunTasks(kTaskPassDue);
    EXPECT_TRUE(Take().empty());
    mClock.Advance(100);
    modal->RunTasks(kTaskPassDue);
    EXPECT_EQ(Take(), (TLines{"spinner: animate"}));
    // Detached, the task ends at its next run.
    spinner->DetachAnimation();
    EXPECT_EQ(animation->GetWindow(), nullptr);
    mClock.Advance(100);
    modal->RunTasks(kTaskPassDue);
    EXPECT_TRUE(Take().empty());
    // A deleted window's task ends too, and one deleted with its task
    // list unlinks itself.
    spinner->StartAnimation(10, true, true, false);
    modal->RemoveChild(spinner);
    delete spinner;
    mClock.Advance(10);
    modal->RunTasks(kTaskPassDue);
    TProbe* other = Add(modal, "other", TRect());
    other->StartAnimation(10, true, true, false);
    modal->ClearTasks();
    EXPECT_NE(other->GetAnimation(), nullptr); // a new one
    EXPECT_TRUE(Take().empty());
}

} // namespace
