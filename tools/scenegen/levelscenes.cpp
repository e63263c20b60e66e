// The inspector's office, the pub by the water, and the two boards in the
// office where the case is pinned up between the scenes.

#include "scenes.h"

#include "sketch.h"

namespace scenegen {

namespace {

// Wall down to 400 with eight panels at 100 apart, floor boards slanting 60 left, a window from
// 300 to 520 split at its middle (410), and a cabinet whose drawers start at 140, 228 and 316; the
// next, at 404, would pass the floor line.
TPicture OfficeRoom()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 400, Grade("#7a6a4a", "#4a3a24"));
    for (int x = 0; x < 800; x += 100)
        s.Rect(x + 8, 190, 84, 190, Fill("#6a5a3a").Line("#3a2a14", 3), 4);
    s.Rect(0, 400, 800, 200, Grade("#5a3a2a", "#2a1a10"));
    for (int x = 0; x < 800; x += 50)
        s.Line(x, 400, x - 60, 600, "#3a2418", 2);
    s.Rect(300, 30, 220, 140, Grade("#b0c8d8", "#5a7a9a").Line("#2a1a0a", 8));
    s.Line(410, 30, 410, 170, "#2a1a0a", 5);
    s.Rect(40, 120, 150, 280, Grade("#7a8088", "#4a5058", true).Line("#2a2e34", 3));
    for (int y = 140; y < 400; y += 88)
        s.Rect(56, y, 118, 70, Fill("#6a7078").Line("#2a2e34", 2), 3);
    s.Text(640, 60, "Inspector", TFont::kSerif, 22, "#c8b890");
    return s.Finish();
}

TPicture OfficeDesk()
{
    // Desk top 26 high; the left pedestal holds drawers at 40, 84 and 128, the last ending at 162
    // inside the 170 height.
    TSketch s(360, 170);
    s.Rect(0, 0, 360, 26, Grade("#8a5a2a", "#5a3414").Line("#2a1404", 2));
    s.Rect(10, 26, 110, 144, Fill("#6a4018").Line("#2a1404", 2));
    for (int y = 40; y < 170; y += 44)
        s.Rect(20, y, 90, 34, Fill("#7a4a1e").Line("#2a1404", 2), 2);
    s.Rect(330, 26, 22, 144, Fill("#6a4018").Line("#2a1404", 2));
    return s.Finish();
}

TPicture Chair()
{
    // The back ends where the seat begins (100), and the legs run from the seat's foot at 124 to
    // the picture's foot at 190.
    TSketch s(110, 190);
    s.Rect(10, 0, 90, 100, Grade("#6a2a2a", "#3a1010").Line("#1a0808", 3), 10);
    s.Rect(0, 100, 110, 24, Fill("#5a2020").Line("#1a0808", 3), 6);
    s.Rect(10, 124, 12, 66, Fill("#2a1a10"));
    s.Rect(88, 124, 12, 66, Fill("#2a1a10"));
    return s.Finish();
}

TPicture PubRoom()
{
    TSketch s(800, 600);
    // Planks every 40 across the wall, a beam at 60, and a hearth from 560 to 760 whose opening
    // glows at (660, 340).
    s.Rect(0, 0, 800, 380, Grade("#7a4a2a", "#4a2a14"));
    for (int x = 0; x < 800; x += 40)
        s.Line(x, 0, x, 380, "#5a3418", 2);
    s.Rect(0, 60, 800, 16, Fill("#3a2010"));
    s.Rect(560, 140, 200, 240, Fill("#4a4440").Line("#2a2420", 4));
    s.Rect(590, 230, 140, 150, Fill("#1a1008"));
    s.Glow(660, 340, 60, 40, "#ffd070", "#a03010", 10);
    s.Rect(0, 380, 800, 220, Grade("#4a3020", "#20140a"));
    for (int y = 400; y < 600; y += 40)
        s.Line(0, y, 800, y, "#2a1a0e", 2);
    // Above the beam, between the hint counter and the journal button.
    s.Text(369, 44, "The Drowned Lantern", TFont::kSerif, 20, "#e0c890");
    return s.Finish();
}

TPicture BarCounter()
{
    // Front panels at 30, 100 and so on to 380; the sixth ends at 430, inside the front's 450.
    TSketch s(460, 150);
    s.Rect(0, 0, 460, 24, Grade("#9a6a3a", "#6a4018").Line("#2a1404", 2));
    s.Rect(10, 24, 440, 126, Grade("#6a4018", "#3a2008").Line("#2a1404", 2));
    for (int x = 30; x < 440; x += 70)
        s.Rect(x, 40, 50, 96, Outline("#2a1404", 3), 4);
    return s.Finish();
}

TPicture Stool()
{
    // Legs splay from 12 and 58 at the seat out to 6 and 64 at the foot, held by a rung at 80.
    TSketch s(70, 120);
    s.Ellipse(35, 12, 34, 11, Fill("#8a5a2a").Line("#2a1404", 2));
    s.Line(12, 20, 6, 120, "#3a2010", 6);
    s.Line(58, 20, 64, 120, "#3a2010", 6);
    s.Line(10, 80, 60, 80, "#3a2010", 4);
    return s.Finish();
}

// Cork on the office wall, with a frame and a few threads between pins.
TPicture Board(const char* title)
{
    // Frame 14 wide around cork from 40 to 760 across and 40 to 560 down.
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#6a5a44", "#3a3022"));
    s.Rect(40, 40, 720, 520, Grade("#c89a60", "#a07840").Line("#4a2a10", 14));
    // Forty pin heads spread by the two moduli stay within 60 to 739 across and 60 to 539 down,
    // inside the cork; i = 1 puts one at (157, 113) with radius 3.
    for (int i = 0; i < 40; ++i)
        s.Circle(60 + (i * 97) % 680, 60 + (i * 53) % 480, 2 + i % 3, Fill("#8a6030"));
    s.Rect(280, 60, 240, 50, Fill("#f4ecd8").Line("#8a7a5a", 2), 3);
    s.Text(400, 95, title, TFont::kSerif, 24, "#3a2a1a");
    return s.Finish();
}

TPicture Note(const char* colour)
{
    // The paper starts at 6 so that the pin (centre 8, radius 7) rises above its top edge.
    TSketch s(130, 100);
    s.Rect(0, 6, 130, 94, Fill(colour).Line("#8a7a5a", 2));
    for (int y = 30; y < 90; y += 14)
        s.Line(12, y, 118, y, "#9a8a6a", 1);
    s.Circle(65, 8, 7, Fill("#c02020").Line("#600a0a", 1));
    return s.Finish();
}

// Laid at (100, 130): the first thread runs from the first note's pin.
TPicture Threads()
{
    TSketch s(600, 360);
    // From (125, 8) at the board's (225, 138), the pin of note1 laid at (160, 130) with its pin at
    // (65, 8); all four threads meet at (300, 200), the board's (400, 330).
    s.Line(125, 8, 300, 200, "#b02020", 2);
    s.Line(300, 200, 580, 40, "#b02020", 2);
    s.Line(300, 200, 120, 340, "#b02020", 2);
    s.Line(300, 200, 520, 330, "#b02020", 2);
    return s.Finish();
}

} // namespace

// Four plans in order: office (scn4), pub (scn5), then the two boards (scn6, scn7).
std::vector<TScenePlan> LevelScenes()
{
    std::vector<TScenePlan> scenes;

    TScenePlan office;
    office.scene = "scn4";
    office.folder = "office";
    office.background = OfficeRoom();
    // Each decoration is laid with its top-left at the given point, as Threads is at (100, 130).
    office.decorations = {{"desk", OfficeDesk(), 380, 330}, {"chair", Chair(), 230, 300}};
    // Labels read "<scene>-<kind>-<name>" with the thing drawn and its place; WriteExtras writes
    // "scn4-key-amulet" as office/amulet.png at twice size, and draws no silhouette for the hint
    // or print labels.
    office.objects = {
        {"scn4-pick-glasses", "glasses", 470, 300},
        {"scn4-pick-cup", "cup", 620, 290},
        {"scn4-pick-book", "book", 60, 60},
        {"scn4-pick-clock", "clock", 560, 60},
        {"scn4-pick-feather", "feather", 700, 320},
        {"scn4-pick-scissors", "scissors", 420, 520},
        {"scn4-pick-coin", "coin", 150, 520},
        {"scn4-pick-lamp", "lamp", 680, 180},
        {"scn4-pick-ring", "ring", 300, 460},
        {"scn4-pick-hat", "hat", 120, 60},
        {"scn4-pick-bell", "bell", 240, 200},
        {"scn4-pick-jar", "jar", 560, 470},
        {"scn4-key-amulet", "amulet", 330, 90},
        {"scn4-hint-star", "star", 740, 30},
        {"scn4-print-print4", "print", 60, 430},
        {"scn4-inv-key", "key", 680, 520},
        {"scn4-pick-chest-req-key", "chest", 20, 500},
    };
    // Moved, so the 800 × 600 background is not copied.
    scenes.push_back(std::move(office));

    TScenePlan pub;
    pub.scene = "scn5";
    pub.folder = "pub";
    pub.background = PubRoom();
    pub.decorations = {{"counter", BarCounter(), 60, 300}, {"stool", Stool(), 520, 400}};
    // The same label pattern as the office; the shared thing names (cup, amulet, key, chest) reuse
    // their drawings.
    pub.objects = {
        {"scn5-pick-bottle", "bottle", 150, 200},       {"scn5-pick-cup", "cup", 300, 270},
        {"scn5-pick-barrel", "barrel", 640, 440},       {"scn5-pick-anchor", "anchor", 260, 60},
        {"scn5-pick-rope", "rope", 420, 100},           {"scn5-pick-shell", "shell", 240, 520},
        {"scn5-pick-candle", "candle", 600, 80},        {"scn5-pick-teapot", "teapot", 400, 250},
        {"scn5-pick-spoon", "spoon", 120, 470},         {"scn5-pick-bird", "bird", 720, 100},
        {"scn5-pick-umbrella", "umbrella", 460, 450},   {"scn5-pick-can", "can", 30, 500},
        {"scn5-key-amulet", "amulet", 660, 250},        {"scn5-hint-star", "star", 200, 110},
        {"scn5-print-print5", "print", 340, 500},       {"scn5-inv-key", "key", 540, 330},
        {"scn5-pick-chest-req-key", "chest", 660, 470},
    };
    scenes.push_back(std::move(pub));

    // The two boards share their folder, each in a picture of its own.
    const struct {
        const char* scene;
        const char* stem;
        const char* title;
        std::vector<TLayerPlan> objects;
    } boards[] = {
        {"scn6",
         "off_boards1",
         "Two places",
         {{"scn6-pick-cup", "cup", 150, 200},
          {"scn6-pick-feather", "feather", 600, 180},
          {"scn6-pick-coin", "coin", 400, 420},
          {"scn6-pick-leaf", "leaf", 200, 430},
          {"scn6-pick-ring", "ring", 560, 440}}},
        {"scn7",
         "off_boards2",
         "Four places",
         {{"scn7-pick-glasses", "glasses", 140, 180},
          {"scn7-pick-bell", "bell", 620, 200},
          {"scn7-pick-shell", "shell", 380, 440},
          {"scn7-pick-spoon", "spoon", 180, 440},
          {"scn7-pick-butterfly", "butterfly", 560, 420}}},
    };
    for (const auto& board : boards) {
        TScenePlan plan;
        plan.scene = board.scene;
        plan.folder = "off_boards1";
        plan.stem = board.stem;
        // Every board shares the cork and notes, and only the title on its card differs.
        plan.background = Board(board.title);
        // The first note stands clear of the list of names, whose panel
        // covers the board's left edge (10 to 140 across, from 117 down).
        plan.decorations = {{"threads", Threads(), 100, 130},
                            {"note1", Note("#f4ecd8"), 160, 130},
                            {"note2", Note("#e8f0d0"), 580, 110},
                            {"note3", Note("#f0e0d8"), 330, 260}};
        // Copied, because `boards` is const.
        plan.objects = board.objects;
        scenes.push_back(std::move(plan));
    }
    return scenes;
}

} // namespace scenegen
