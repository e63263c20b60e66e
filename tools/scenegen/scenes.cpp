/*
 * Builds the plans of the three hidden-object scenes drawn here (study, garden and cellar) and
 * appends those of LevelScenes. Each picture helper opens a TSketch of its own size and issues
 * shapes in painting order, so each later call covers earlier ones; it returns the RGBA pixels
 * from Finish. Scenes() places the decoration pictures and the named object layers on each 800 ×
 * 600 background by their top-left corners. Of the three scenes here, only the cellar lowers the
 * light.
 */
#include "scenes.h"

#include "sketch.h"

namespace scenegen {

namespace {

TPicture StudyRoom()
{
    TSketch s(800, 600);
    // Wall from y 0 to 420; a Grade without `across` runs top to bottom, so the colour changes
    // with height only.
    s.Rect(0, 0, 800, 420, Grade("#6a5a7a", "#3a304a"));
    // Vertical stripes at x 0, 80, …, 720, ten lines in all, drawn over the wall because they come
    // after it.
    for (int x = 0; x < 800; x += 80)
        s.Line(x, 0, x, 420, "#5a4a6a", 2);
    s.Rect(0, 420, 800, 180, Grade("#6a4428", "#3a2410"));
    // Floorboard seams at y 440, 470, …, 590, six in all.
    for (int y = 440; y < 600; y += 30)
        s.Line(0, y, 800, y, "#4a2c14", 2);
    // Window frame spanning x 520–720 and y 40–210; the cross drawn next sits at its middles, 620
    // = 520 + 200/2 and 125 = 40 + 170/2, splitting it into four panes.
    s.Rect(520, 40, 200, 170, Grade("#8ab0d8", "#2a4a7a").Line("#3a2410", 10));
    s.Line(620, 40, 620, 210, "#3a2410", 6);
    s.Line(520, 125, 720, 125, "#3a2410", 6);
    s.Circle(680, 80, 18, Fill("#f8f4d8"));
    // Bookcase spanning x 30–250 and y 40–420; the shelf boards that follow sit at y 120, 210, 300
    // and 390.
    s.Rect(30, 40, 220, 380, Fill("#5a3418").Line("#2a1404", 4));
    for (int y = 120; y < 420; y += 90)
        s.Rect(30, y, 220, 10, Fill("#3a2008"));
    const char* spines[] = {"#8a2020", "#205a8a", "#2a7a3a", "#a08020", "#6a2a7a", "#c05020"};
    // Four shelves of six spines. Their x runs 44, 74, …, 194, so the last ends at 216, inside the
    // case. Height is 70 less 8 per step of i % 3, plus 4 on odd shelves (i = 2, shelf = 1 gives
    // 58). The colour index (i + shelf) % 6 shifts the palette by one per shelf.
    for (int shelf = 0; shelf < 4; ++shelf)
        for (int i = 0; i < 6; ++i)
            s.Rect(44 + i * 30, 50 + shelf * 90, 22, 70 - (i % 3) * 8 + (shelf % 2) * 4,
                   Fill(spines[(i + shelf) % 6]).Line("#1a1008", 1));
    // Centred on x 400, the canvas middle, with its baseline at y 30.
    s.Text(400, 30, "Hollowmere", TFont::kSerif, 18, "#8a7a9a");
    return s.Finish();
}

TPicture Desk()
{
    TSketch s(420, 200);
    s.Rect(0, 0, 420, 30, Grade("#9a6030", "#6a3a14").Line("#2a1404", 2));
    s.Rect(20, 30, 30, 170, Fill("#6a3a14").Line("#2a1404", 2));
    s.Rect(370, 30, 30, 170, Fill("#6a3a14").Line("#2a1404", 2));
    s.Rect(60, 34, 120, 40, Fill("#7a4a1a").Line("#2a1404", 2));
    // The knob sits at the drawer's centre, (60 + 120/2, 34 + 40/2) = (120, 54).
    s.Circle(120, 54, 5, Fill("#d8b040"));
    return s.Finish();
}

TPicture Rug()
{
    TSketch s(360, 80);
    // Radii 178 and 38 leave 2 px on each side of the 360 × 80 picture, half the 4 px outline, so
    // the stroke just reaches the edges.
    s.Ellipse(180, 40, 178, 38, Grade("#8a2a3a", "#4a0a1a").Line("#d8a040", 4));
    // Outline gives an empty fill, which Shape turns into 'none', so only the inner ring is drawn.
    s.Ellipse(180, 40, 120, 22, Outline("#d8a040", 3));
    return s.Finish();
}

TPicture GardenView()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 330, Grade("#8ac8f0", "#d8f0ff"));
    s.Circle(660, 80, 40, Fill("#fff4b0"));
    // Both hills are centred near the horizon at y 330; the grass rectangle drawn after them
    // covers their lower halves, leaving only their tops showing.
    s.Ellipse(200, 330, 320, 90, Fill("#5a9a4a"));
    s.Ellipse(650, 340, 260, 80, Fill("#4a8a3a"));
    s.Rect(0, 330, 800, 270, Grade("#6ab04a", "#2a6a20"));
    // A flat fill, so Path's gradient span is unused; the path runs from the bottom edge at x
    // 330–600 up to a narrow end at x 440–470 on the horizon.
    s.Path("M 330 600 C 380 480 420 420 440 330 L 470 330 C 470 420 520 480 600 600 Z", Fill("#c8b088"));
    // Fence posts at x 20, 80, …, 740, thirteen in all, standing from y 250 to 340; the two rails
    // after them are drawn across the posts.
    for (int x = 20; x < 800; x += 60)
        s.Rect(x, 250, 14, 90, Fill("#f4f0e8").Line("#8a8478", 1));
    s.Rect(0, 270, 800, 10, Fill("#f4f0e8"));
    s.Rect(0, 310, 800, 10, Fill("#f4f0e8"));
    return s.Finish();
}

TPicture Tree()
{
    TSketch s(220, 320);
    // Passing true grades the trunk left to right; it is drawn first so the crown circle, reaching
    // down to y 190, covers its top.
    s.Rect(95, 160, 30, 160, Grade("#7a4a20", "#4a2a10", true));
    s.Circle(110, 100, 90, Grade("#4aa03a", "#1a5a1a"));
    s.Circle(60, 140, 50, Fill("#3a8a2a"));
    s.Circle(160, 140, 50, Fill("#3a8a2a"));
    return s.Finish();
}

TPicture Bench()
{
    TSketch s(240, 110);
    s.Rect(0, 20, 240, 16, Fill("#9a6a3a").Line("#4a2a10", 2));
    s.Rect(0, 50, 240, 16, Fill("#9a6a3a").Line("#4a2a10", 2));
    // The legs hang from the lower slat's bottom at y 66 to the picture's bottom at 110.
    s.Rect(20, 66, 14, 44, Fill("#3a3a40"));
    s.Rect(206, 66, 14, 44, Fill("#3a3a40"));
    return s.Finish();
}

TPicture CellarVault()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#5a5048", "#2a2420"));
    // Fourteen rows of 32 px reach y 448. Odd rows shift left by 40 px, half a brick, so the
    // joints stagger. The eleventh column lets those rows reach x 800 (10 × 80 − 40 = 760, plus
    // 76). Rows 0, 3, 6, 9 and 12 take the second colour, since row % 3 is zero there.
    for (int row = 0; row < 14; ++row)
        for (int col = 0; col < 11; ++col)
            s.Rect(col * 80 - (row % 2) * 40, row * 32, 76, 28,
                   Fill(row % 3 ? "#6a5e54" : "#5e544a").Line("#3a322c", 2), 3);
    // Dark arched opening drawn over the bricks: straight sides at x 250 and 550 joined by a curve
    // whose top reaches y 170.
    s.Path("M 250 600 L 250 260 C 250 140 550 140 550 260 L 550 600 Z", Fill("#1a1410"));
    // Floor band drawn last so it covers the doorway's foot; between the last brick row, ending at
    // 444, and y 470 the background grade shows.
    s.Rect(0, 470, 800, 130, Grade("#3a322a", "#1a1612"));
    return s.Finish();
}

TPicture Shelf()
{
    TSketch s(260, 30);
    s.Rect(0, 0, 260, 14, Fill("#6a4a2a").Line("#2a1a0a", 2));
    // Brackets under the 14 px board, each a right triangle reaching the picture's bottom at y 30.
    s.Polygon({{20, 14}, {40, 14}, {20, 30}}, Fill("#4a3a2a"));
    s.Polygon({{220, 14}, {240, 14}, {240, 30}}, Fill("#4a3a2a"));
    return s.Finish();
}

} // namespace

std::vector<TScenePlan> Scenes()
{
    // Each object entry below builds a TLayerPlan through its string constructor, so `picture`
    // stays empty and the named painter draws it.
    std::vector<TScenePlan> scenes;

    TScenePlan study;
    study.scene = "scn1";
    study.folder = "study";
    study.background = StudyRoom();
    // The rug at (220, 500), 360 × 80, spans y 500–580; the desk at (300, 300), 200 tall, ends at
    // y 500, so its legs meet the rug's top edge.
    study.decorations = {{"rug", Rug(), 220, 500}, {"desk", Desk(), 300, 300}};
    // Seventeen layers, each label beginning with the scene name "scn1".
    study.objects = {
        {"scn1-pick-cup", "cup", 330, 242},
        {"scn1-pick-book", "book", 440, 234},
        {"scn1-pick-candle", "candle", 620, 204},
        {"scn1-pick-apple", "apple", 80, 460},
        {"scn1-pick-clock", "clock", 300, 60},
        {"scn1-pick-feather", "feather", 720, 300},
        {"scn1-pick-glasses", "glasses", 560, 480},
        {"scn1-pick-teapot", "teapot", 150, 330},
        {"scn1-pick-bottle", "bottle", 262, 232},
        {"scn1-pick-hat", "hat", 540, 236},
        {"scn1-pick-bell", "bell", 400, 120},
        {"scn1-pick-spoon", "spoon", 360, 540},
        {"scn1-key-amulet", "amulet", 700, 440},
        {"scn1-hint-star", "star", 460, 20},
        {"scn1-print-print1", "print", 650, 250},
        {"scn1-inv-key", "key", 40, 540},
        {"scn1-pick-chest-req-key", "chest", 640, 500},
    };
    // Moving hands over the plan's pixel buffers rather than copying them.
    scenes.push_back(std::move(study));

    TScenePlan garden;
    garden.scene = "scn2";
    garden.folder = "garden";
    garden.background = GardenView();
    // The tree at (520, 20) covers x 520–740 and y 20–340; the bench at (360, 330) spans y
    // 330–440, starting on GardenView's horizon.
    garden.decorations = {{"tree", Tree(), 520, 20}, {"bench", Bench(), 360, 330}};
    garden.objects = {
        {"scn2-pick-umbrella", "umbrella", 600, 360},
        {"scn2-pick-mushroom", "mushroom", 120, 500},
        {"scn2-pick-leaf", "leaf", 200, 380},
        {"scn2-pick-coin", "coin", 480, 520},
        {"scn2-pick-lamp", "lamp", 700, 200},
        {"scn2-pick-shell", "shell", 300, 470},
        {"scn2-pick-scissors", "scissors", 560, 480},
        {"scn2-pick-ring", "ring", 380, 400},
        {"scn2-pick-butterfly", "butterfly", 60, 60},
        {"scn2-pick-bird", "bird", 150, 250},
        {"scn2-pick-can", "can", 660, 500},
        {"scn2-pick-apple", "apple", 240, 170},
        {"scn2-key-torch", "torch", 400, 250},
        {"scn2-hint-star", "star", 500, 60},
        {"scn2-print-print2", "print", 720, 420},
        {"scn2-inv-key", "key", 180, 560},
        {"scn2-pick-chest-req-key", "chest", 20, 420},
    };
    scenes.push_back(std::move(garden));

    TScenePlan cellar;
    cellar.scene = "scn3";
    cellar.folder = "cellar";
    cellar.background = CellarVault();
    cellar.decorations = {{"shelf", Shelf(), 60, 240}};
    // The only plan in this file with a light below 1.
    cellar.light = 0.35;
    cellar.objects = {
        {"scn3-pick-barrel", "barrel", 600, 430},     {"scn3-pick-jar", "jar", 230, 150},
        {"scn3-pick-rope", "rope", 330, 490},         {"scn3-pick-anchor", "anchor", 700, 60},
        {"scn3-pick-bottle", "bottle", 170, 150},     {"scn3-pick-candle", "candle", 460, 380},
        {"scn3-pick-coin", "coin", 80, 520},          {"scn3-pick-bell", "bell", 300, 90},
        {"scn3-pick-lamp", "lamp", 150, 300},          {"scn3-pick-spoon", "spoon", 200, 420},
        {"scn3-pick-hat", "hat", 520, 520},           {"scn3-pick-clock", "clock", 610, 250},
        {"scn3-key-amulet", "amulet", 390, 200},      {"scn3-hint-star", "star", 730, 360},
        {"scn3-print-print3", "print", 250, 250},     {"scn3-inv-key", "key", 660, 160},
        {"scn3-pick-chest-req-key", "chest", 500, 40},
    };
    scenes.push_back(std::move(cellar));
    // The level scenes follow the three built here, so these three keep the first positions.
    for (TScenePlan& plan : LevelScenes())
        scenes.push_back(std::move(plan));
    return scenes;
}

} // namespace scenegen
