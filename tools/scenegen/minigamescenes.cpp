/*
 * Builds the three mini-game scenes as scene plans and draws the keyhole plates of the keys game.
 * Each scene starts from MiniGamePlan with a full 800 × 600 background. The jigsaw and keys scenes
 * add ready-drawn pictures as objects. The spot-the-difference scene adds only painter names,
 * which WriteScene turns into pictures through DrawObject, failing if no painter knows a name.
 * MerePicture is drawn once and shared by the jigsaw table's ghost and every piece, so each piece
 * matches the spot it is placed over.
 */
#include "minigamescenes.h"

#include "sketch.h"

#include <Magick++.h>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace scenegen {

namespace {

// Indexed by number - 1, so Key and Keyhole take numbers 1 to 4 only.
const char* const kNumerals[] = {"I", "II", "III", "IV"};

// The jigsaw's finished picture, 400 × 300: the mere under a dusk sky.
constexpr int kPictureWidth = 400;
constexpr int kPictureHeight = 300;
// Top-left corner of the picture on the table; each piece is placed from here, exactly over its
// own part of the ghost.
constexpr int kPictureLeft = 340;
constexpr int kPictureTop = 150;
// Both picture sides divide by it evenly: 4 columns × 3 rows make 12 pieces.
constexpr int kPieceSize = 100;

TPicture MerePicture()
{
    TSketch s(kPictureWidth, kPictureHeight);
    s.Rect(0, 0, 400, 190, Grade("#f0a060", "#5a3a8a"));
    s.Circle(300, 70, 34, Fill("#fff0c0"));
    s.Ellipse(90, 190, 170, 60, Fill("#3a5a3a"));
    s.Ellipse(330, 195, 150, 45, Fill("#2a4a34"));
    s.Rect(0, 190, 400, 110, Grade("#3a5aa0", "#1a2a5a"));
    // Eight short strokes on the water in three bands chosen by i % 3: i = 4 runs from x 212 to
    // 242 at y 240.
    for (int i = 0; i < 8; ++i)
        s.Line(20 + i * 48, 215 + (i % 3) * 25, 50 + i * 48, 215 + (i % 3) * 25, "#a0b8f0", 3);
    s.Polygon({{150, 240}, {250, 240}, {235, 262}, {165, 262}}, Fill("#7a4a20").Line("#3a2008", 2));
    s.Line(200, 240, 200, 160, "#3a2008", 4);
    s.Polygon({{204, 165}, {204, 232}, {250, 232}}, Fill("#f4ecd8"));
    s.Rect(40, 120, 50, 50, Fill("#b08060"));
    s.Polygon({{32, 122}, {98, 122}, {65, 92}}, Fill("#8a2a2a"));
    s.Rect(58, 140, 14, 30, Fill("#ffd870"));
    return s.Finish();
}

// One square of the picture with a dark rim, so the cuts show.
TPicture Piece(const TPicture& picture, int column, int row)
{
    // Column 2, row 1 takes the 100 × 100 box at (200, 100).
    TPicture piece = Crop(picture, TBox{column * kPieceSize, row * kPieceSize, kPieceSize, kPieceSize});
    // Only the colour of the 2-pixel rim is cut to a third; alpha stays, so the piece keeps its
    // full square outline.
    for (int y = 0; y < kPieceSize; ++y)
        for (int x = 0; x < kPieceSize; ++x)
            if (x < 2 || y < 2 || x >= kPieceSize - 2 || y >= kPieceSize - 2) {
                uint8_t* p = piece.At(x, y);
                p[0] = uint8_t(p[0] / 3);
                p[1] = uint8_t(p[1] / 3);
                p[2] = uint8_t(p[2] / 3);
            }
    return piece;
}

TPicture JigsawTable(const TPicture& picture)
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#6a4024", "#3a2010"));
    for (int y = 0; y < 600; y += 60)
        s.Line(0, y, 800, y, "#4a2a14", 2);
    s.Rect(kPictureLeft - 12, kPictureTop - 12, kPictureWidth + 24, kPictureHeight + 24,
           Fill("#2a1a10").Line("#c8a060", 4), 6);
    s.Circle(150, 330, 90, Fill("#4a2c18").Line("#2a1408", 3));
    s.Text(150, 460, "the pieces", TFont::kSerif, 20, "#d8c090");
    s.Text(540, 500, "Right button: turn a piece", TFont::kSans, 16, "#d8c090");
    TPicture table = s.Finish();
    // A faint ghost of the picture shows where the pieces belong.
    TPicture ghost = picture;
    // Every pixel's alpha becomes 45, clear ones included, so the whole 400 × 300 area shows
    // faintly.
    for (size_t i = 3; i < ghost.rgba.size(); i += 4)
        ghost.rgba[i] = 45;
    Over(table, ghost, kPictureLeft, kPictureTop);
    return table;
}

TPicture VaultDoor()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#5a5a66", "#2a2a34"));
    // Bricks 80 apart in rows 40 high; every other row starts 40 along, so the joints alternate.
    for (int y = 0; y < 600; y += 40)
        for (int x = (y / 40) % 2 * 40; x < 800; x += 80)
            s.Rect(x, y, 78, 38, Outline("#3a3a44", 2));
    s.Rect(230, 110, 380, 260, Grade("#6a7080", "#3a4050").Line("#1a1a22", 6), 12);
    for (int x = 250; x < 600; x += 60)
        s.Circle(x, 130, 6, Fill("#9aa0b0"));
    // Between the keyholes and the keys' bows, which stand up to 340.
    s.Text(420, 305, "Open the vault: the keys go in, in their order", TFont::kSerif, 16, "#d8d8e8");
    // The shelf's top edge is at y 450; keys placed at y 340 reach down to about there, so they
    // stand on it.
    s.Rect(60, 450, 680, 24, Grade("#7a4a20", "#4a2a10").Line("#2a1408", 2));
    return s.Finish();
}

// A key standing up, its bow engraved with its numeral.
TPicture Key(int number)
{
    const char* colours[] = {"#d8b040", "#c0c8d0", "#c07040", "#90c070"};
    TSketch s(48, 120);
    // Colour, numeral and tooth count all follow number; key 3 gets the third colour and "III".
    const std::string colour = colours[number - 1];
    s.Circle(24, 22, 20, Fill(colour).Line("#3a2a10", 2));
    s.Circle(24, 22, 11, Fill("#2a2a34"));
    s.Text(24, 28, kNumerals[number - 1], TFont::kSerif, 13, "#fff8e0");
    s.Rect(19, 40, 10, 70, Fill(colour).Line("#3a2a10", 1));
    // As many teeth as the key's number, stacked upward 9 apart from y 92: key 3 has teeth at 92,
    // 83 and 74.
    for (int tooth = 0; tooth < number; ++tooth)
        s.Rect(29, 92 - tooth * 9, 10, 6, Fill(colour).Line("#3a2a10", 1));
    return s.Finish();
}

// Plates are saved as separate PNGs by WriteMiniGamePictures, not as scene layers.
TPicture Keyhole(int number)
{
    TSketch s(60, 90);
    s.Rect(2, 2, 56, 86, Grade("#c8a048", "#7a5a20").Line("#3a2a10", 3), 10);
    s.Circle(30, 38, 10, Fill("#101014"));
    s.Polygon({{24, 42}, {36, 42}, {40, 66}, {20, 66}}, Fill("#101014"));
    s.Text(30, 84, kNumerals[number - 1], TFont::kSerif, 12, "#2a1a08");
    return s.Finish();
}

// Both halves of the spot-the-difference picture: a parlour, 360 × 400.
TPicture Parlour()
{
    // Drawn once and placed twice by SpotBackground, so the two halves are identical and every
    // difference comes from the object layers over them.
    TSketch s(360, 400);
    s.Rect(0, 0, 360, 280, Grade("#c8b088", "#a08860"));
    s.Rect(0, 280, 360, 120, Grade("#7a4a28", "#4a2a14"));
    s.Rect(220, 30, 110, 120, Grade("#a8d0f0", "#5a8ab0").Line("#4a2a14", 6));
    s.Line(275, 30, 275, 150, "#4a2a14", 4);
    s.Rect(20, 150, 160, 10, Fill("#5a3418"));
    s.Rect(60, 300, 240, 16, Fill("#6a3a18").Line("#2a1408", 2));
    s.Rect(80, 316, 12, 70, Fill("#5a3418"));
    s.Rect(268, 316, 12, 70, Fill("#5a3418"));
    return s.Finish();
}

TPicture SpotBackground()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#3a2a4a", "#1a1024"));
    s.Text(400, 40, "Spot the difference", TFont::kSerif, 26, "#e8d8b0");
    TPicture page = s.Finish();
    const TPicture parlour = Parlour();
    // Left half at x 25, right half at x 415, both at y 150; MiniGameScenes uses the same offsets
    // to place each difference's pair.
    Over(page, parlour, 25, 150);
    Over(page, parlour, 415, 150);
    return page;
}

void Write(const TPicture& picture, const std::filesystem::path& file)
{
    Magick::Image image(size_t(picture.width), size_t(picture.height), "RGBA", Magick::CharPixel,
                        picture.rgba.data());
    image.type(Magick::TrueColorMatteType);
    image.write("png:" + file.string());
}

// A scene under "minigames/<name>/", its layers named without a scene
// prefix: they belong to the one scene of the file.
TScenePlan MiniGamePlan(const std::string& name, TPicture background)
{
    // Root and folder place the scene's files under <assets>/minigames/<name>/.
    TScenePlan plan;
    plan.root = "minigames";
    plan.scene = name;
    plan.folder = name;
    plan.background = std::move(background);
    return plan;
}

} // namespace

std::vector<TScenePlan> MiniGameScenes()
{
    std::vector<TScenePlan> scenes;

    const TPicture picture = MerePicture();
    TScenePlan jigsaw = MiniGamePlan("jigsaw", JigsawTable(picture));
    for (int row = 0; row < kPictureHeight / kPieceSize; ++row)
        for (int column = 0; column < kPictureWidth / kPieceSize; ++column) {
            char label[32];
            // Row first, then column, both counted from 1: row 0, column 3 becomes "pick-piece14".
            std::snprintf(label, sizeof label, "pick-piece%d%d", row + 1, column + 1);
            jigsaw.objects.emplace_back(label, Piece(picture, column, row),
                                        kPictureLeft + column * kPieceSize, kPictureTop + row * kPieceSize);
        }
    scenes.push_back(std::move(jigsaw));

    TScenePlan keys = MiniGamePlan("keys", VaultDoor());
    // On the shelf out of their order, so the order must be found.
    const int shelfOrder[] = {3, 1, 4, 2};
    for (int slot = 0; slot < 4; ++slot) {
        const int number = shelfOrder[slot];
        keys.objects.emplace_back("pick-key" + std::to_string(number), Key(number), 150 + slot * 150, 340);
    }
    scenes.push_back(std::move(keys));

    TScenePlan spot = MiniGamePlan("spotdiff", SpotBackground());
    // Each difference: the left parlour's thing and the right one's, at
    // the same place in each half.
    struct TDifference {
        const char* left;
        const char* right;
        int x;
        int y;
    };
    // Each x, y is the thing's top-left within a parlour; "clock" and "star" land at (115, 190)
    // and (505, 190) on the canvas. Every name here has a painter in objects.cpp.
    const TDifference differences[] = {
        {"clock", "star", 90, 40},    {"book", "bottle", 40, 90},    {"cup", "apple", 120, 250},
        {"candle", "bell", 210, 230}, {"hat", "umbrella", 250, 170},
    };
    int n = 0;
    for (const TDifference& d : differences) {
        ++n;
        // Labels pair up by number, a for the left half and b for the right: pick-diff1a and
        // pick-diff1b.
        spot.objects.emplace_back("pick-diff" + std::to_string(n) + "a", std::string(d.left), 25 + d.x,
                                  150 + d.y);
        spot.objects.emplace_back("pick-diff" + std::to_string(n) + "b", std::string(d.right), 415 + d.x,
                                  150 + d.y);
    }
    scenes.push_back(std::move(spot));
    return scenes;
}

bool WriteMiniGamePictures(const std::string& assetsFolder)
{
    // Returns true whenever it returns; a failing directory creation or image write comes out as
    // an exception, which main catches.
    const std::filesystem::path folder = std::filesystem::path(assetsFolder) / "memory" / "keys";
    std::filesystem::create_directories(folder);
    for (int number = 1; number <= 4; ++number)
        Write(Keyhole(number), folder / ("keyhole" + std::to_string(number) + ".png"));
    return true;
}

} // namespace scenegen
