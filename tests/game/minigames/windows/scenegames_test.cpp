// The mini-games on layered scenes (jigsaw, keys and keyholes, spot the
// difference) opened by their level scripts and played through the event
// source by solvers that read the game's state.

#include "game/minigames/jigsaw.h"
#include "game/minigames/memorygame.h"
#include "game/minigames/spotthedifference.h"
#include "game/windows/timer.h"
#include "tests/game/minigames/windows/minigamewindowtest.h"

#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmap.h"
#include "core/os/display/pngfile.h"
#include "core/platform/gamestate.h"
#include "core/script/message.h"

#include <sstream>

namespace hmtest {
namespace {

TPoint PositionOf(const TSprite& sprite)
{
    const TMat3& m = sprite.GetSpec().mMatrix;
    return TPoint{int(m.At(2, 0)), int(m.At(2, 1))};
}

class SceneGames : public MiniGameWindowTest {
protected:
    void ExpectScore(int base)
    {
        const int score = std::stoi("0" + LastScore());
        EXPECT_LE(score, base + 500);
        EXPECT_GE(score, base + 450);
    }
    // A point where the object's own pixels are drawn and no later (drawn
    // on top) object of the scene covers it: where a press finds it.
    TPoint HitPoint(CPickableObjectGame& game, const CPickableObject& object)
    {
        TSprite& sprite = *object.GetSprite();
        const TDrawSpec& root = game.GetSceneRoot()->GetSpec();
        TRect bounds;
        sprite.GetBounds(bounds, root, -1);
        const TPoint centre = PositionOf(sprite);
        // Nearest the centre first, ring by ring.
        for (int r = 0; r < 80; r += 2) {
            for (int dy = -r; dy <= r; dy += 2) {
                for (int dx = -r; dx <= r; dx += 2) {
                    if (std::abs(dx) != r && std::abs(dy) != r)
                        continue;
                    const int x = centre.x + dx, y = centre.y + dy;
                    if (!sprite.HitTest(x, y, root, 1, -1))
                        continue;
                    bool covered = false;
                    bool later = false;
                    for (const auto& other : game.GetObjects()) {
                        if (other.get() == &object) {
                            later = true;
                            continue;
                        }
                        covered = covered || (later && !other->IsFound() && other->GetSprite() &&
                                              other->GetSprite()->HitTest(x, y, root, 1, -1));
                    }
                    if (!covered)
                        return TPoint{x, y};
                }
            }
        }
        ADD_FAILURE() << "no point finds " << object.GetDisplayName().CStr();
        return centre;
    }
    // Points are display pixels, sent as the client pixels they come from.
    void Move(int x, int y)
    {
        const TPoint at = ToClient(x, y);
        mSource.MouseMove(at.x, at.y);
        Pump();
    }
    void Press(int x, int y)
    {
        const TPoint at = ToClient(x, y);
        mSource.Button(os::TMouseButton::kLeft, true, at.x, at.y);
        Pump();
    }
    void Release(int x, int y)
    {
        const TPoint at = ToClient(x, y);
        mSource.Button(os::TMouseButton::kLeft, false, at.x, at.y);
        Pump();
        mClock.Advance(100);
    }
    void RightClick(int x, int y)
    {
        const TPoint at = ToClient(x, y);
        mSource.Button(os::TMouseButton::kRight, true, at.x, at.y);
        mSource.Button(os::TMouseButton::kRight, false, at.x, at.y);
        Pump();
    }
    // A press on `from`, a drag to `to` and the release there.
    void Drag(const TPoint& from, const TPoint& to)
    {
        Press(from.x, from.y);
        Move((from.x + to.x) / 2, (from.y + to.y) / 2);
        Move(to.x, to.y);
        Release(to.x, to.y);
    }
    // The opaque pixels of each object's picture.
    static std::vector<int> Pictures(const CPickableObjectGame& game)
    {
        std::vector<int> counts;
        for (const auto& object : game.GetObjects())
            counts.push_back(OpaquePixels(object->GetSprite() ? object->GetSprite()->GetTexture().get() : nullptr));
        return counts;
    }
    // Where each object's sprite lies and whether it shows.
    static std::vector<std::string> Places(const CPickableObjectGame& game)
    {
        std::vector<std::string> places;
        for (const auto& object : game.GetObjects()) {
            const TSprite& sprite = *object->GetSprite();
            const TMat3& m = sprite.GetSpec().mMatrix;
            std::ostringstream place;
            place << object->GetDisplayName().CStr() << " " << m.At(0, 0) << " " << m.At(0, 1) << " "
                  << m.At(2, 0) << " " << m.At(2, 1) << " " << sprite.IsVisible() << " " << object->IsFound();
            places.push_back(place.str());
        }
        return places;
    }
    // Alt+Enter mid-play: the pictures come back as they were, every object
    // where it was, and frames are drawn again.
    void ToggleFullScreenKeepsThePictures(const CPickableObjectGame& game)
    {
        const std::vector<int> opaque = Pictures(game);
        const std::vector<std::string> places = Places(game);
        for (int count : opaque)
            ASSERT_GT(count, 0);
        const bool wasFull = mPlatform->IsFullScreen();
        ToggleFullScreen();
        ASSERT_NE(mPlatform->IsFullScreen(), wasFull) << "the display did not switch";
        Pass(64);
        EXPECT_FALSE(game.AreTexturesLost());
        EXPECT_EQ(Pictures(game), opaque);
        EXPECT_EQ(Places(game), places);
    }
};

// A level names its scene and its picture as it likes: every log line of
// a level that cannot be played quotes such a name by its start and its
// length, one line of text whatever the name holds.
TEST_F(SceneGames, ALevelsLongNamesAreLoggedByTheirStartAndLength)
{
    Run(kLongScriptText);
    struct TCase {
        const char* level;
        const char* logged; // the line quotes the name's cut after this
    };
    const TCase cases[] = {
        {"MakeMiniGame('SpotTheDiff', 'spotdiff', 180, { PSDFile = gLong, scene = 'spot' })",
         "ERROR: scene spot: its picture \""},
        {"MakeMiniGame('SpotTheDiff', 'spotdiff', 180, { PSDFile = 'minigames/jigsaw/jigsaw.psd', scene = gLong })",
         "ERROR: SpotTheDiff "},
        {"MakeMiniGame('Jigsaw', 'jigsaw', 180, { PSDFile = gLong, scene = 'jigsaw' })",
         "ERROR: Jigsaw jigsaw: no pieces in \""},
        {"MakeMiniGame('MemoryGame', 'keys', 240, { PSDFile = 'minigames/keys/keys.psd', scene = gLong })",
         "ERROR: MemoryGame "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.level);
        OpenLog(mFolder.string().c_str());
        Open<TWindow>(std::string("ReadFile('minigames/minigame.lua') ") + c.level);
        ExpectLongTextCut(LogText(), c.logged);
        Run("DoPopModal('level')");
        Idle();
    }
}

class JigsawGame : public SceneGames {
protected:
    // Solver: press on the pile (the piece on top is taken), turn it
    // upright with the right button, carry it home and press and release
    // there. Answers the turns it took.
    int PlaceNextPiece(CJigsaw& game)
    {
        const CJigsawRules& rules = *game.GetRules();
        const TPoint pile{game.GetStackX() - 15, game.GetStackY() - 15};
        Press(pile.x, pile.y);
        Release(pile.x, pile.y);
        const int held = rules.GetHeld();
        EXPECT_GE(held, 0) << "the press on the pile took no piece";
        if (held < 0)
            return 0;
        // Dropped on the pile it stays held and follows the pointer.
        Move(pile.x + 30, pile.y);
        EXPECT_EQ(PositionOf(*game.GetPiece(held)->GetSprite()).x, pile.x + 30);
        int turns = 0;
        for (int t = CJigsawRules::TurnsToUpright(rules.GetPieces()[size_t(held)].mTransform); t > 0;
             --t, ++turns)
            RightClick(pile.x + 30, pile.y);
        EXPECT_TRUE(CJigsawRules::IsUpright(rules.GetPieces()[size_t(held)].mTransform));
        const TPoint home = rules.GetPieces()[size_t(held)].mHome;
        // 20 pixels off on each axis still snaps.
        Move(home.x + 20, home.y - 20);
        Press(home.x + 20, home.y - 20);
        Release(home.x + 20, home.y - 20);
        EXPECT_TRUE(game.GetPiece(held)->IsFound());
        EXPECT_EQ(PositionOf(*game.GetPiece(held)->GetSprite()).x, home.x);
        EXPECT_EQ(rules.GetHeld(), -1);
        Pass(32);
        return turns;
    }
};

TEST_F(JigsawGame, JigsawPlayedToCompletion)
{
    CJigsaw* game = Open<CJigsaw>("ReadFile('minigames/jigsaw.lua')");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    const CJigsawRules& rules = *game->GetRules();
    ASSERT_EQ(rules.GetPieces().size(), 12u);
    // Every piece starts on the pile: the 10 × 10 square 20 pixels up and
    // left of the stack point, drawn where the rules put it.
    for (size_t i = 0; i < rules.GetPieces().size(); ++i) {
        const TJigsawPiece& piece = rules.GetPieces()[i];
        EXPECT_GE(piece.mPosition.x, game->GetStackX() - 20);
        EXPECT_LT(piece.mPosition.x, game->GetStackX() - 10);
        EXPECT_GE(piece.mPosition.y, game->GetStackY() - 20);
        EXPECT_LT(piece.mPosition.y, game->GetStackY() - 10);
        const TPoint drawn = PositionOf(*game->GetPiece(int(i))->GetSprite());
        EXPECT_EQ(drawn.x, int(piece.mPosition.x));
        EXPECT_EQ(drawn.y, int(piece.mPosition.y));
    }
    BeginPlay();

    int turns = 0;
    for (int step = 0; step < 12 && !game->IsLevelCompleted(); ++step)
        turns += PlaceNextPiece(*game);
    EXPECT_TRUE(rules.IsSolved());
    EXPECT_TRUE(game->IsLevelCompleted());
    EXPECT_GT(turns, 0) << "the seeded pile should start with turned pieces";
    ExpectScore(500 - 5 * 11);
}

TEST_F(JigsawGame, JigsawTurnedOrFarPiecesDoNotSnap)
{
    CJigsaw* game = Open<CJigsaw>("ReadFile('minigames/jigsaw.lua')");
    ASSERT_NE(game, nullptr);
    BeginPlay();
    const CJigsawRules& rules = *game->GetRules();
    const TPoint pile{game->GetStackX() - 15, game->GetStackY() - 15};
    Press(pile.x, pile.y);
    Release(pile.x, pile.y);
    const int held = rules.GetHeld();
    ASSERT_GE(held, 0);
    const int upright = CJigsawRules::TurnsToUpright(rules.GetPieces()[size_t(held)].mTransform);
    for (int t = 0; t < upright; ++t)
        RightClick(pile.x, pile.y);
    const TPoint home = rules.GetPieces()[size_t(held)].mHome;
    // 21 pixels away: no snap, still held.
    Move(home.x + 21, home.y);
    Press(home.x + 21, home.y);
    Release(home.x + 21, home.y);
    EXPECT_EQ(rules.GetHeld(), held);
    // Exactly home but a quarter turn off: no snap either.
    RightClick(home.x, home.y);
    Move(home.x, home.y);
    Press(home.x, home.y);
    Release(home.x, home.y);
    EXPECT_EQ(rules.GetHeld(), held);
    EXPECT_FALSE(game->GetPiece(held)->IsFound());
    // Three more turns bring it round: it snaps.
    for (int t = 0; t < 3; ++t)
        RightClick(home.x, home.y);
    Press(home.x, home.y);
    Release(home.x, home.y);
    EXPECT_TRUE(game->GetPiece(held)->IsFound());
    EXPECT_FALSE(game->IsLevelCompleted());
}

TEST_F(JigsawGame, JigsawReportsItsUse)
{
    CJigsaw* game = Open<CJigsaw>("ReadFile('minigames/jigsaw.lua')");
    ASSERT_NE(game, nullptr);
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    state->SetState("end-status", "");
    mManager->PopModal();
    Pass(32);
    EXPECT_EQ(std::string(state->GetState("end-status").CStr()), "JigsawGameComplete");
}

// Alt+Enter twice mid-play: the pieces keep their pictures, places and
// turns (none has 0 opaque pixels and all can still be picked), and the
// jigsaw is still won.
TEST_F(JigsawGame, DisplayChangesMidPlayKeepThePiecesAndTheWayToTheEnd)
{
    CJigsaw* game = Open<CJigsaw>("ReadFile('minigames/jigsaw.lua')");
    ASSERT_NE(game, nullptr);
    BeginPlay();
    PlaceNextPiece(*game);
    PlaceNextPiece(*game);
    ToggleFullScreenKeepsThePictures(*game);
    PlaceNextPiece(*game);
    ToggleFullScreenKeepsThePictures(*game);
    for (int step = 0; step < 12 && !game->IsLevelCompleted(); ++step)
        PlaceNextPiece(*game);
    EXPECT_TRUE(game->GetRules()->IsSolved());
    EXPECT_TRUE(game->IsLevelCompleted());
}

class KeysGame : public SceneGames {
protected:
    CMemoryGame* OpenKeys(const char* unlockAnim = "memory/keys/unlock")
    {
        std::string level = "ReadFile('minigames/minigame.lua') MakeMiniGame('MemoryGame', 'keys', 240, {"
                            " PSDFile = 'minigames/keys/keys.psd', scene = 'keys', unlockAnim = '";
        level += unlockAnim;
        level += "' }, {";
        for (int n = 1; n <= 4; ++n)
            level += "Bitmap({ name = 'keyhole" + std::to_string(n) +
                     "', x = " + std::to_string(185 + 85 * n) +
                     ", y = 170, w = 60, h = 90, image = 'memory/keys/keyhole" + std::to_string(n) + "' }),";
        level += "})";
        return Open<CMemoryGame>(level);
    }
    int KeyIndex(const CMemoryGame& game, int number)
    {
        const auto& keys = game.GetRules()->GetKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            if (CKeysRules::KeyNumber(keys[i].mName) == number)
                return int(i);
        ADD_FAILURE() << "no key " << number;
        return 0;
    }
    // The centre of the keyhole window that takes key `number`.
    TPoint KeyholeCentre(int number)
    {
        TWindow* keyhole = mLevel->FindChild(TString::Format("keyhole%d", number), -1);
        EXPECT_NE(keyhole, nullptr);
        const TRect rect = keyhole ? keyhole->GetRect() : TRect();
        return TPoint{rect.left + 30, rect.top + 45};
    }
    void DropKey(CMemoryGame& game, int number, const TPoint& to)
    {
        CPickableObject& key = *game.GetKey(KeyIndex(game, number));
        Drag(HitPoint(game, key), to);
    }
};

// Solver: each key, in number order, dragged onto the keyhole named after it.
TEST_F(KeysGame, PlayedToCompletionInOrder)
{
    CMemoryGame* game = OpenKeys();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    ASSERT_EQ(game->GetRules()->GetKeys().size(), 4u);
    BeginPlay();
    // A harness reads each keyhole by the key it takes.
    const std::string state = game->DescribeState().CStr();
    const TPoint hole3 = KeyholeCentre(3);
    EXPECT_NE(state.find("keyhole key3 " + std::to_string(hole3.x)), std::string::npos) << state;
    for (int number = 1; number <= 4; ++number) {
        DropKey(*game, number, KeyholeCentre(number));
        EXPECT_EQ(game->GetRules()->GetExpectedNumber(), number + 1);
        EXPECT_FALSE(game->GetKey(KeyIndex(*game, number))->GetSprite()->IsVisible()) << "unlocked keys hide";
        EXPECT_EQ(game->GetUnlockCount(), size_t(number));
        Pass(32);
    }
    EXPECT_TRUE(game->IsLevelCompleted());
    EXPECT_EQ(game->GetRules()->GetReleaseCount(), 4u);
    ExpectScore(500 - 20);
    EXPECT_EQ(TGameWindow::FindTimer(), nullptr) << "completion removes the timer";
    Pass(64);
    EXPECT_EQ(Text("convTxt"), "The vault is open.") << "the closing conversation runs";
}

// Alt+Enter twice mid-play: the keys keep their pictures and places, the
// unlocked ones stay hidden, and the lock still opens.
TEST_F(KeysGame, DisplayChangesMidPlayKeepTheKeysAndTheWayToTheEnd)
{
    CMemoryGame* game = OpenKeys();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    ToggleFullScreenKeepsThePictures(*game);
    DropKey(*game, 1, KeyholeCentre(1));
    DropKey(*game, 2, KeyholeCentre(2));
    ASSERT_EQ(game->GetRules()->GetExpectedNumber(), 3);
    ToggleFullScreenKeepsThePictures(*game);
    for (int number = 3; number <= 4; ++number) {
        DropKey(*game, number, KeyholeCentre(number));
        EXPECT_EQ(game->GetRules()->GetExpectedNumber(), number + 1);
        Pass(32);
    }
    EXPECT_TRUE(game->IsLevelCompleted());
}

TEST_F(KeysGame, OutOfOrderDropResetsAndTheHighlightFollows)
{
    CMemoryGame* game = OpenKeys();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    DropKey(*game, 1, KeyholeCentre(1));
    DropKey(*game, 2, KeyholeCentre(2));
    ASSERT_EQ(game->GetUnlockCount(), 2u);

    // Key 4 dragged near keyhole 3 lights that keyhole, not its own.
    CPickableObject& four = *game->GetKey(KeyIndex(*game, 4));
    const TPoint from = HitPoint(*game, four);
    Press(from.x, from.y);
    const TPoint near3{KeyholeCentre(3).x + 10, KeyholeCentre(3).y - 10};
    Move(near3.x, near3.y);
    EXPECT_TRUE(game->GetHighlight().IsVisible());
    EXPECT_EQ(PositionOf(game->GetHighlight()).x, KeyholeCentre(3).x);
    // Into its own keyhole out of turn: every key goes home and shows.
    const TPoint own = KeyholeCentre(4);
    Move(own.x, own.y);
    Release(own.x, own.y);
    EXPECT_FALSE(game->GetHighlight().IsVisible());
    EXPECT_EQ(game->GetRules()->GetExpectedNumber(), 1);
    EXPECT_EQ(game->GetUnlockCount(), 0u);
    for (size_t i = 0; i < 4; ++i) {
        const TKey& key = game->GetRules()->GetKeys()[i];
        EXPECT_TRUE(game->GetKey(int(i))->GetSprite()->IsVisible());
        EXPECT_EQ(PositionOf(*game->GetKey(int(i))->GetSprite()).x, key.mHome.x);
    }
    // The order starts again from key 1.
    DropKey(*game, 1, KeyholeCentre(1));
    EXPECT_EQ(game->GetRules()->GetExpectedNumber(), 2);
    EXPECT_FALSE(game->IsLevelCompleted());
}

TEST_F(KeysGame, MissingUnlockAnimationIsSkipped)
{
    CMemoryGame* game = OpenKeys("memory/keys/nothing");
    ASSERT_NE(game, nullptr);
    BeginPlay();
    DropKey(*game, 1, KeyholeCentre(1));
    EXPECT_EQ(game->GetRules()->GetExpectedNumber(), 2) << "the key unlocks all the same";
    EXPECT_EQ(game->GetUnlockCount(), 0u);
    EXPECT_NE(LogText().find("no unlock animation"), std::string::npos);
}

class SpotGame : public SceneGames {
protected:
    CSpotTheDifference* OpenSpot() { return Open<CSpotTheDifference>("ReadFile('minigames/spotdiff.lua')"); }
    // The first difference not found yet, from the game's state
    // description as the test harness reads it; false when none is left.
    static bool NextDifference(const CSpotTheDifference& game, std::string& id, TPoint& at)
    {
        std::istringstream lines(game.DescribeState().CStr());
        std::string line;
        int found = 1;
        while (found && std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "diff")
                fields >> id >> found >> at.x >> at.y;
        }
        return found == 0;
    }
};

// The game with its find hook open to the test, which calls it as a press
// on the object would.
class TSpotProbe : public CSpotTheDifference {
public:
    static TWindow* Create() { return new TSpotProbe(); }
    using CSpotTheDifference::OnObjectPicked;
};

// A scene with no object left in sight has nothing left to find: a find
// then completes the level, whatever the count of pairs says.
TEST_F(SpotGame, AFindWithNoObjectInSightCompletesTheLevel)
{
    mManager->AddWindowType("SpotProbe", &TSpotProbe::Create);
    auto* game = static_cast<TSpotProbe*>(Open<CSpotTheDifference>(
        "ReadFile('minigames/minigame.lua') MakeMiniGame('SpotProbe', 'spotdiff', 180,"
        " { PSDFile = 'minigames/spotdiff/spotdiff.psd', scene = 'spotdiff' })"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    game->OnObjectPicked(*game->GetObject(0), 0, 0);
    EXPECT_FALSE(game->IsLevelCompleted()) << "four pairs are left, in sight";
    for (const auto& object : game->GetObjects())
        object->GetSprite()->SetVisible(false);
    game->OnObjectPicked(*game->GetObject(game->GetRules()->GetHintObject()), 0, 0);
    EXPECT_EQ(game->GetRules()->GetFoundCount(), 2);
    EXPECT_TRUE(game->IsLevelCompleted());
}

// Solver: reads the game's state description, as the test harness does,
// and clicks the point of the first difference not found yet.
TEST_F(SpotGame, PlayedToCompletionWithCounterAndBonus)
{
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    const CSpotDiffRules& rules = *game->GetRules();
    ASSERT_EQ(rules.GetPairCount(), 5);
    EXPECT_EQ(Text("remainingDiffs"), "Differences 0 of 5");
    BeginPlay();
    TTimer* timer = TGameWindow::FindTimer();
    ASSERT_NE(timer, nullptr);
    mClock.Advance(6000);
    for (int clicks = 1; clicks <= 5; ++clicks) {
        std::string id;
        TPoint at;
        ASSERT_TRUE(NextDifference(*game, id, at)) << "no difference left to find at click " << clicks;
        const float before = timer->GetFractionLeft();
        Click(at.x, at.y);
        EXPECT_EQ(rules.GetFoundCount(), clicks) << id;
        EXPECT_EQ(game->GetMarkCount(), size_t(2 * clicks));
        // The first find is long after the level began; the next come
        // within 5 seconds and add time.
        if (clicks == 1) {
            EXPECT_LE(timer->GetFractionLeft(), before);
        } else if (clicks < 5) {
            EXPECT_GT(timer->GetFractionLeft(), before);
        }
        Pass(32);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(game->GetObject(i)->IsFound());
    EXPECT_EQ(Text("remainingDiffs"), "Differences 5 of 5");
    EXPECT_TRUE(game->IsLevelCompleted());
    EXPECT_NE(std::string(game->DescribeState().CStr()).find("solved 1"), std::string::npos);
    ExpectScore(500);
}

TEST_F(SpotGame, MissCostsTimeAndHintPointsAtAPair)
{
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    TTimer* timer = TGameWindow::FindTimer();
    ASSERT_NE(timer, nullptr);
    const float before = timer->GetFractionLeft();
    Click(400, 580);
    EXPECT_LT(timer->GetFractionLeft(), before);
    EXPECT_TRUE(game->GetCross().IsPlaying(-1));
    EXPECT_EQ(PositionOf(game->GetCross()).x, 400);

    TMessage hint(0, "ShowHint", nullptr);
    EXPECT_TRUE(game->OnMessage(&hint));
    EXPECT_TRUE(game->IsHintShown());
    const int object = game->GetRules()->GetHintObject();
    const int partner = game->GetRules()->FindPartner(object);
    EXPECT_EQ(game->GetHintPosition(0).x, PositionOf(*game->GetObject(object)->GetSprite()).x);
    EXPECT_EQ(game->GetHintPosition(1).x, PositionOf(*game->GetObject(partner)->GetSprite()).x);
    Pass(int(CSpotTheDifference::kHintMs) + 100);
    EXPECT_FALSE(game->IsHintShown());
}

// Every hint sparkles on both pictures of the pair it points at, not only
// the first.
TEST_F(SpotGame, EveryHintSparklesOnItsPair)
{
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    for (int hint = 1; hint <= 3; ++hint) {
        SCOPED_TRACE("hint " + std::to_string(hint));
        TMessage message(0, "ShowHint", nullptr);
        EXPECT_TRUE(game->OnMessage(&message));
        ExpectEffectsAround({game->GetHintPosition(0), game->GetHintPosition(1)}, 600,
                            int(CSpotTheDifference::kHintMs));
    }
}

// The level carries the hint counter, a button for each hint left: a
// press on one spends a hint, and the hint sparkles on both pictures of a
// difference not yet found.
TEST_F(SpotGame, AHintButtonSparklesOnADifferenceNotYetFound)
{
    CPlayerProfile::Instance()->SetHints(2);
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    TWindow* counter = mLevel->FindChild("Hints", -1);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(dynamic_cast<TScriptLabel*>(counter->FindChild("numHints", -1))->GetLabel(), "2");
    std::string id;
    TPoint at;
    ASSERT_TRUE(NextDifference(*game, id, at));
    Click(at.x, at.y);
    ASSERT_EQ(game->GetRules()->GetFoundCount(), 1);
    Pass(500);
    TRenderer* renderer = TDrawState::Get()->GetRenderer();
    const auto frame = [&] { return os::ReadSurfacePixels(*renderer->GetContext().GetFrontBuffer()); };
    const std::vector<uint32_t> before = frame();

    TWindow* button = counter->FindChild("hint0", -1);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShown());
    const TRect place = button->GetScreenRect();
    Click((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    EXPECT_EQ(CPlayerProfile::Instance()->GetHints(), 1);
    ASSERT_TRUE(game->IsHintShown());
    // The hint's two places: an object not found and its partner.
    const int hinted = game->GetRules()->GetHintObject();
    ASSERT_GE(hinted, 0);
    EXPECT_FALSE(game->GetObject(hinted)->IsFound());
    const CPickableObject* pair[] = {game->GetObject(hinted),
                                     game->GetObject(game->GetRules()->FindPartner(hinted))};
    // Sparkles drawn about each place, within the hint's time.
    int most[2] = {0, 0};
    for (int waited = 0; waited < int(CSpotTheDifference::kHintMs) - 200; waited += 100) {
        Pass(100);
        const std::vector<uint32_t> now = frame();
        const size_t width = renderer->GetContext().GetFrontBuffer()->GetDesc().width;
        for (int i = 0; i < 2; ++i) {
            const TPoint centre = game->GetHintPosition(i);
            EXPECT_EQ(centre.x, PositionOf(*pair[i]->GetSprite()).x);
            EXPECT_EQ(centre.y, PositionOf(*pair[i]->GetSprite()).y);
            int changed = 0;
            for (int y = std::max(0, centre.y - 40); y < std::min(600, centre.y + 40); ++y)
                for (int x = std::max(0, centre.x - 40); x < std::min(800, centre.x + 40); ++x) {
                    const size_t pixel = size_t(y) * width + size_t(x);
                    changed += (now[pixel] & 0xFFFFFF) != (before[pixel] & 0xFFFFFF);
                }
            most[i] = std::max(most[i], changed);
        }
    }
    EXPECT_GT(most[0], 100) << "no sparkle on the difference";
    EXPECT_GT(most[1], 100) << "no sparkle on its partner";
}

// A texture loss reloads the scene: the pairs found stay found, the count
// stays, and the old sprites go with the old objects.
TEST_F(SpotGame, TextureLossKeepsWhatWasFound)
{
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    const TPoint at = HitPoint(*game, *game->GetObject(0));
    Click(at.x, at.y);
    ASSERT_EQ(game->GetRules()->GetFoundCount(), 1);
    const size_t sprites = game->GetSceneRoot()->GetChildren().size();

    game->NoteTexturesLost();
    EXPECT_FALSE(game->AreTexturesLost());
    EXPECT_EQ(game->GetSceneRoot()->GetChildren().size(), sprites);
    EXPECT_TRUE(game->GetObject(0)->IsFound());
    EXPECT_TRUE(game->GetObject(game->GetRules()->FindPartner(0))->IsFound());
    EXPECT_EQ(game->GetRules()->GetFoundCount(), 1);
    // The found pair is not hit again: a click there is a miss.
    Click(at.x, at.y);
    EXPECT_EQ(game->GetRules()->GetFoundCount(), 1);
    EXPECT_FALSE(game->IsLevelCompleted());
}

// Alt+Enter twice mid-play: the pictures come back, the pairs found stay
// found, and the rest are still found to the end.
TEST_F(SpotGame, DisplayChangesMidPlayKeepWhatWasFoundAndTheWayToTheEnd)
{
    CSpotTheDifference* game = OpenSpot();
    ASSERT_NE(game, nullptr);
    BeginPlay();
    std::string id;
    TPoint at;
    for (int found = 1; found <= 5; ++found) {
        if (found == 2 || found == 4)
            ToggleFullScreenKeepsThePictures(*game);
        ASSERT_TRUE(NextDifference(*game, id, at)) << found;
        Click(at.x, at.y);
        EXPECT_EQ(game->GetRules()->GetFoundCount(), found) << id;
        Pass(32);
    }
    EXPECT_TRUE(game->IsLevelCompleted());
}

// The jigsaw's twelve pieces have no partners: such a level is refused.
TEST_F(SpotGame, SceneWithoutPairsIsRefused)
{
    CSpotTheDifference* game = Open<CSpotTheDifference>(
        "ReadFile('minigames/minigame.lua') MakeMiniGame('SpotTheDiff', 'spotdiff', 180,"
        " { PSDFile = 'minigames/jigsaw/jigsaw.psd', scene = 'jigsaw' })");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetRules(), nullptr);
    EXPECT_NE(LogText().find("level refused"), std::string::npos);
    BeginPlay();
    Click(400, 300);
    EXPECT_FALSE(game->IsLevelCompleted());
}

} // namespace
} // namespace hmtest
