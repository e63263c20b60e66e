// The object kinds' sounds and collect actions, and hints taken back from
// a scene left unfinished.

#include "game/scenes/pickableobject.h"

#include "tests/game/scenes/fakeservices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using hmtest::TFakeSceneServices;

TEST(PickableObject, EachKindPlaysItsSoundAndCollects)
{
    TFakeSceneServices services;
    services.hints = 2;
    CPickableObject plain(services, nullptr, "scn1-pick-cup");
    CKeyObject key(services, nullptr, "scn1-key-amulet");
    CBonusObject print(services, nullptr, "print2");
    CInventoryObject inv(services, nullptr, "scn1-inv-key");
    auto hint = std::make_unique<CHintObject>(services, nullptr, "scn1-hint-star");
    CPickableObject* all[] = {&plain, &key, &print, &inv, hint.get()};
    for (CPickableObject* object : all) {
        object->PlaySound();
        object->OnPicked();
    }
    EXPECT_EQ(services.sounds,
              (std::vector<std::string>{"audio/sfx/find.ogg", "audio/sfx/find.ogg", "audio/sfx/print.ogg",
                                        "audio/sfx/find.ogg", "audio/sfx/badge.ogg"}));
    // Objects without a texture store an empty picture name.
    EXPECT_EQ(services.keyItems, (std::map<std::string, std::string>{{"amulet", ""}}));
    EXPECT_EQ(services.keyPopups, std::vector<std::string>{"amulet"});
    EXPECT_EQ(services.prints, std::vector<std::string>{"print2"});
    EXPECT_EQ(services.inventory, (std::map<std::string, std::string>{{"key", ""}}));
    EXPECT_EQ(services.hints, 3);
}

// A found print shows in the HUD's panel as the print it is: the string
// table may give it a text to show ("fingerprint", as the game's does),
// and the panel's print is still the one named like the object.
TEST(PickableObject, APrintShowsAsItsOwnPrintWhateverItsText)
{
    TFakeSceneServices services;
    services.texts["print3"] = "fingerprint";
    CBonusObject print(services, nullptr, "print3");
    EXPECT_STREQ(print.GetDisplayName().CStr(), "fingerprint");
    print.OnPicked();
    EXPECT_EQ(services.prints, std::vector<std::string>{"print3"});
}

TEST(PickableObject, HintFoundInAnUnfinishedSceneIsTakenBack)
{
    struct Case {
        bool found;
        bool kept;
        int hintsBefore;
        int hintsAfter;
    };
    const Case cases[] = {
        {true, false, 4, 3},  // scene left: taken back
        {true, true, 4, 4},   // scene finished
        {false, false, 4, 4}, // never found
        {true, false, 0, 0},  // spent meanwhile: never below zero
    };
    for (const Case& c : cases) {
        TFakeSceneServices services;
        {
            CHintObject hint(services, nullptr, "hint-star");
            hint.SetFound(c.found);
            hint.SetKept(c.kept);
            services.hints = c.hintsBefore;
        }
        EXPECT_EQ(services.hints, c.hintsAfter) << c.found << c.kept << c.hintsBefore;
    }
}

} // namespace
