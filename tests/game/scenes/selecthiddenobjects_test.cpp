// The hidden-object game's choice of objects: the special kinds first in
// a fixed order, then ten drawn names with every copy of each.

#include "game/scenes/pickablescene.h"

#include "tests/game/scenes/fakeservices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SelectHiddenObjects : public testing::Test {
protected:
    // ASSERT_NE inside a helper only returns from Add, so a failing name stops the remaining adds
    // but not the test itself.
    void Add(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            ASSERT_NE(mScene.AddObjectForName(name.c_str()), nullptr) << name;
    }
    // Lists display names in the scene's object order, which is the order the selection produced;
    // the expected lists show that the "pick-", "key-" and other prefixes are not part of the
    // display name.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& object : mScene.GetObjects())
            names.push_back(object->GetDisplayName().CStr());
        return names;
    }
    // Draws the queue's first object every time.
    static uint32_t First() { return 0; }

    hmtest::TFakeSceneServices mServices;
    CPickableScene mScene{mServices};
};

TEST_F(SelectHiddenObjects, SpecialKindsThenTenDrawnNamesWithTheirCopies)
{
    Add({"pick-a", "inv-knife", "pick-b", "pick-c", "print-print1", "pick-a", "pick-d", "hint-star", "pick-e",
         "key-amulet", "pick-f", "pick-g", "pick-h", "pick-i", "pick-j", "pick-k", "pick-a", "pick-l"});
    // First always draws index 0, so the drawn names are the first ten distinct plain names in
    // queue order, a to j, and k and l are left out. All three copies of "a" come together, and
    // the special kinds lead in the order key, hint, print, inv, whatever order they were added
    // in.
    mScene.SelectHiddenObjects(&First);
    EXPECT_EQ(Names(), (std::vector<std::string>{"amulet", "star", "print1", "knife", "a", "a", "a", "b", "c",
                                                 "d", "e", "f", "g", "h", "i", "j"}));
}

TEST_F(SelectHiddenObjects, DrawsFollowTheRandomNumbersModuloTheQueue)
{
    Add({"pick-a", "pick-b", "pick-c", "pick-d", "pick-e", "pick-f", "pick-g", "pick-h", "pick-i", "pick-j",
         "pick-k", "pick-l"});
    // 12 left: 13 % 12 = 1 draws "b"; then 11 left: 21 % 11 = 10 draws "l".
    std::vector<uint32_t> draws = {13, 21, 0, 0, 0, 0, 0, 0, 0, 0};
    // Counts the calls; the check below expects exactly one draw per selected name.
    size_t next = 0;
    mScene.SelectHiddenObjects([&] { return draws[next++]; });
    EXPECT_EQ(next, 10u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "l", "a", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST_F(SelectHiddenObjects, FewerThanTenNamesListsThemAllWithoutDrawingFromNothing)
{
    Add({"key-amulet", "pick-a", "pick-b", "pick-a"});
    int calls = 0;
    // The two distinct plain names give two draws: 7 % 2 = 1 draws "b", then 7 % 1 = 0 draws "a".
    // A draw still happens with one name left, but none happens with zero.
    mScene.SelectHiddenObjects([&] {
        ++calls;
        return 7u;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"amulet", "b", "a", "a"}));
}

} // namespace
