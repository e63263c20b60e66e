/*
 * Draws each hidden thing by name on its own small clear sketch and looks the drawing up by name.
 * Every painter makes a TSketch of its own size and draws shapes in order, later ones over earlier
 * ones, then returns Finish(). Painters ties each name to its painter in a map built once on first
 * use. DrawObject runs the painter on every call, so each caller gets a fresh picture, and
 * ObjectNames reads the map's keys in the map's sorted order.
 */
#include "objects.h"

#include "extras.h"
#include "sketch.h"

#include <cmath>
#include <functional>
#include <map>

namespace scenegen {

namespace {

using TPainter = std::function<TPicture()>;

// What fills the open middle of a ring, a coil or a handle: too faint to
// see, but a click there lands on the object, as the player means it to.
constexpr const char* kHitTint = "#80808012";

TPicture Cup()
{
    TSketch s(70, 60);
    // Handle first, so the body drawn next covers its inner end and only the loop right of the
    // body shows.
    s.Arc(52, 30, 12, 11, -90, 90, "#f4f0e6", 5);
    s.Path("M 8 12 L 52 12 L 46 52 L 14 52 Z", Grade("#ffffff", "#c9c2b0", true).Line("#6b6454", 2));
    s.Rect(14, 24, 32, 6, Fill("#3f6fb5"));
    s.Ellipse(30, 12, 22, 4, Fill("#6b4a2a").Line("#6b6454", 2));
    return s.Finish();
}

TPicture Book()
{
    TSketch s(90, 70);
    // Cover as a slanted quadrilateral; the narrow polygon below its lower edge shows the pages.
    s.Polygon({{6, 18}, {70, 6}, {84, 50}, {20, 64}}, Grade("#8e1f1f", "#4d0e0e").Line("#2b0808", 2));
    s.Polygon({{20, 64}, {84, 50}, {84, 56}, {20, 70}}, Fill("#f2ead2"));
    s.Line(24, 28, 66, 20, "#e0c060", 3);
    s.Line(28, 42, 72, 34, "#e0c060", 2);
    return s.Finish();
}

TPicture Candle()
{
    TSketch s(40, 100);
    // Glow goes down first, so flame, wick and body sit over it.
    s.Glow(20, 18, 14, 18, "#fff6c0", "#ff9a2088", 6);
    s.Ellipse(20, 22, 5, 10, Grade("#ffffff", "#ffb020"));
    s.Line(20, 30, 20, 36, "#222222", 2);
    s.Rect(11, 36, 18, 54, Grade("#fffbe8", "#e8dcb0", true).Line("#b8a878", 1));
    s.Ellipse(20, 92, 18, 6, Fill("#b08d3c").Line("#6e5520", 2));
    return s.Finish();
}

TPicture Apple()
{
    TSketch s(56, 60);
    s.Path("M 28 18 C 10 8 0 24 4 38 C 8 54 22 58 28 52 C 34 58 48 54 52 38 C 56 24 46 8 28 18 Z",
           Grade("#e83a2a", "#8a1010").Line("#5a0a0a", 2));
    s.Line(28, 18, 31, 4, "#5a3a1a", 3);
    s.Ellipse(38, 8, 8, 4, Fill("#3a9a3a"));
    s.Ellipse(18, 28, 4, 7, Fill("#ffffff70"));
    return s.Finish();
}

TPicture Clock()
{
    TSketch s(72, 72);
    s.Circle(36, 36, 33, Grade("#d8b25a", "#8a6a20").Line("#4a3a10", 2));
    s.Circle(36, 36, 26, Fill("#fbf7ea").Line("#4a3a10", 1));
    for (int h = 0; h < 12; ++h) {
        // Tick h sits h × 30 degrees from the top: sin gives x and minus cos gives y, so h = 3
        // runs from (57, 36) to (60, 36).
        const double a = h * M_PI / 6;
        s.Line(36 + 21 * std::sin(a), 36 - 21 * std::cos(a), 36 + 24 * std::sin(a), 36 - 24 * std::cos(a),
               "#333333", 2);
    }
    // Long hand straight up to (36, 18), short hand down-right to (48, 42).
    s.Line(36, 36, 36, 18, "#222222", 3);
    s.Line(36, 36, 48, 42, "#222222", 2);
    return s.Finish();
}

TPicture Feather()
{
    TSketch s(40, 100);
    s.Path("M 20 4 C 38 24 36 60 20 88 C 4 60 2 24 20 4 Z", Grade("#f0f4ff", "#7d8fb8").Line("#4a5a80", 1));
    s.Line(20, 10, 20, 98, "#3a3a4a", 2);
    // Six barbs leave the shaft and rise to the right, each a pixel shorter: i = 0 ends at (30,
    // 18), i = 5 at (25, 68).
    for (int i = 0; i < 6; ++i)
        s.Line(20, 24 + i * 10, 30 - i, 18 + i * 10, "#8a9ac8", 1);
    return s.Finish();
}

TPicture Glasses()
{
    TSketch s(100, 40);
    s.Circle(24, 22, 16, Fill("#bfe0ff60").Line("#2a2a2a", 4));
    s.Circle(76, 22, 16, Fill("#bfe0ff60").Line("#2a2a2a", 4));
    s.Arc(50, 22, 10, 8, 200, 340, "#2a2a2a", 4);
    s.Line(8, 18, 1, 10, "#2a2a2a", 3);
    s.Line(92, 18, 99, 10, "#2a2a2a", 3);
    return s.Finish();
}

TPicture Teapot()
{
    TSketch s(100, 72);
    // Spout and handle come before the body, so its ellipse hides their inner ends.
    s.Path("M 78 38 C 90 30 92 22 98 18", Outline("#2f6a8a", 6));
    s.Arc(16, 40, 12, 14, 90, 270, "#2f6a8a", 6);
    s.Ellipse(50, 44, 32, 24, Grade("#5ab0d8", "#1f4a66").Line("#12303f", 2));
    s.Ellipse(50, 20, 16, 5, Fill("#3f8ab0").Line("#12303f", 2));
    s.Circle(50, 12, 5, Fill("#12303f"));
    s.Path("M 30 44 C 40 38 60 38 70 44", Outline("#ffffff", 3));
    return s.Finish();
}

TPicture Bottle()
{
    TSketch s(40, 100);
    s.Path("M 14 4 L 26 4 L 26 30 C 38 38 38 44 38 52 L 38 94 L 2 94 L 2 52 C 2 44 2 38 14 30 Z",
           Grade("#2f8a4a", "#0d3a1a", true).Line("#0a2410", 2));
    s.Rect(12, 2, 16, 8, Fill("#a07040"));
    s.Rect(6, 56, 28, 24, Fill("#f2e8c8").Line("#6a5a30", 1));
    s.Text(20, 73, "XO", TFont::kSerif, 12, "#6a1a1a");
    return s.Finish();
}

TPicture Hat()
{
    TSketch s(100, 60);
    // Brim first, so the crown drawn over it hides the brim's middle.
    s.Ellipse(50, 48, 48, 10, Fill("#2a2a34").Line("#111111", 2));
    s.Path("M 24 48 L 28 8 C 40 2 60 2 72 8 L 76 48 Z", Grade("#44445a", "#1a1a24", true).Line("#111111", 2));
    s.Rect(26, 34, 48, 8, Fill("#8a2a2a"));
    return s.Finish();
}

TPicture Bell()
{
    TSketch s(64, 70);
    // One closed outline from the crown round the flared lip and back; the clapper at y 62 hangs
    // below the lip at 58.
    s.Path("M 32 8 C 14 8 12 28 12 40 C 12 50 4 54 4 58 L 60 58 C 60 54 52 50 52 40 C 52 28 50 8 32 8 Z",
           Grade("#ffe07a", "#b07a10", true).Line("#6a4a08", 2));
    s.Circle(32, 62, 6, Fill("#6a4a08"));
    s.Arc(32, 8, 6, 6, 180, 360, "#6a4a08", 3);
    return s.Finish();
}

TPicture Spoon()
{
    TSketch s(100, 36);
    s.Line(36, 18, 96, 14, "#b8bcc8", 6);
    s.Ellipse(20, 18, 18, 11, Grade("#f4f6fa", "#8a8e9a").Line("#5a5e6a", 2));
    return s.Finish();
}

TPicture Amulet()
{
    TSketch s(60, 84);
    s.Arc(30, 26, 20, 24, 180, 360, "#c8a040", 3);
    s.Polygon({{30, 30}, {52, 52}, {30, 80}, {8, 52}}, Grade("#7a2ad8", "#2a0a5a").Line("#e8c050", 4));
    s.Circle(30, 54, 7, Fill("#f0e0ff"));
    return s.Finish();
}

TPicture Star()
{
    TSketch s(60, 60);
    std::vector<TPoint> points;
    for (int i = 0; i < 10; ++i) {
        // Ten points every 36 degrees from the top alternate radius 28 (even i) and 12 (odd i) to
        // make a five-pointed star; i = 0 is (30, 3).
        const double a = i * M_PI / 5 - M_PI / 2, r = i % 2 ? 12 : 28;
        points.push_back({30 + r * std::cos(a), 31 + r * std::sin(a)});
    }
    s.Polygon(points, Grade("#fff7a0", "#e0a010").Line("#8a5a00", 2));
    return s.Finish();
}

TPicture Print()
{
    TSketch s(56, 70);
    // A kHitTint ellipse the size of the outermost ring fills the gaps between the six rings,
    // which grow from 6 × 8 to 26 × 33.
    s.Ellipse(28, 36, 26, 33, Fill(kHitTint));
    for (int i = 0; i < 6; ++i)
        s.Ellipse(28, 36, 6 + i * 4, 8 + i * 5, Outline("#5a4a6a90", 2));
    s.Line(14, 40, 40, 30, "#5a4a6a90", 2);
    return s.Finish();
}

TPicture SmallKey()
{
    TSketch s(80, 36);
    // The bow is a ring filled with kHitTint, so a click in its hole counts as the key.
    s.Circle(14, 18, 11, Fill(kHitTint).Line("#c8962a", 6));
    s.Line(25, 18, 74, 18, "#c8962a", 6);
    s.Rect(60, 18, 6, 12, Fill("#c8962a"));
    s.Rect(70, 18, 5, 9, Fill("#c8962a"));
    return s.Finish();
}

TPicture Chest()
{
    TSketch s(120, 90);
    // Domed lid as a closed curve ending on the body's top edge at y 36; the band and lock plate
    // go on top of both.
    s.Path("M 6 36 C 6 6 114 6 114 36 Z", Grade("#a0642a", "#5a3410").Line("#2a1804", 2));
    s.Rect(6, 36, 108, 50, Grade("#8a5420", "#4a2a08").Line("#2a1804", 2));
    s.Rect(6, 34, 108, 6, Fill("#b0b0b8"));
    s.Rect(52, 40, 16, 20, Fill("#d8b040").Line("#5a4008", 2));
    s.Circle(60, 48, 3, Fill("#1a1a1a"));
    return s.Finish();
}

TPicture Umbrella()
{
    TSketch s(90, 100);
    // The canopy's lower edge is three scallops bulging up toward y 36 between the points at x 4,
    // 32, 58 and 86.
    s.Path("M 4 44 C 4 4 86 4 86 44 C 76 36 68 36 58 44 C 50 36 40 36 32 44 C 24 36 14 36 4 44 Z",
           Grade("#d83a6a", "#7a1030").Line("#4a0820", 2));
    s.Line(45, 10, 45, 86, "#3a3a3a", 4);
    s.Arc(37, 86, 8, 8, 0, 180, "#3a3a3a", 4);
    return s.Finish();
}

TPicture Mushroom()
{
    TSketch s(70, 70);
    // Stem first; the cap drawn over it hides the stem's top down to y 40.
    s.Rect(26, 34, 18, 32, Grade("#fff8e8", "#d8ccb0", true).Line("#8a7a5a", 2), 6);
    s.Path("M 4 40 C 4 6 66 6 66 40 Z", Grade("#e8302a", "#9a1010").Line("#5a0808", 2));
    s.Circle(20, 24, 5, Fill("#ffffff"));
    s.Circle(42, 18, 6, Fill("#ffffff"));
    s.Circle(54, 32, 4, Fill("#ffffff"));
    return s.Finish();
}

TPicture Leaf()
{
    TSketch s(70, 50);
    s.Path("M 4 44 C 10 4 50 0 66 6 C 60 30 40 48 4 44 Z",
           Grade("#e8a030", "#a04010", true).Line("#5a2a08", 2));
    s.Line(4, 44, 56, 12, "#5a2a08", 2);
    return s.Finish();
}

TPicture Coin()
{
    TSketch s(50, 50);
    s.Circle(25, 25, 22, Grade("#fff090", "#b08010").Line("#6a4a00", 2));
    s.Circle(25, 25, 15, Outline("#8a6a10", 2));
    s.Text(25, 32, "5", TFont::kSerif, 20, "#6a4a00");
    return s.Finish();
}

TPicture Lamp()
{
    TSketch s(70, 100);
    s.Glow(35, 50, 26, 30, "#fff8c0", "#ffc04000", 8);
    s.Rect(14, 20, 42, 60, Fill("#ffffff30").Line("#3a3a3a", 3), 6);
    s.Rect(10, 80, 50, 10, Fill("#3a3a3a"));
    s.Path("M 14 20 L 35 4 L 56 20 Z", Fill("#3a3a3a"));
    s.Arc(35, 4, 6, 6, 180, 360, "#3a3a3a", 3);
    return s.Finish();
}

TPicture Shell()
{
    TSketch s(70, 60);
    s.Path("M 35 56 L 4 24 C 10 4 60 4 66 24 Z", Grade("#ffe6d8", "#e89a80").Line("#8a4a3a", 2));
    for (int i = 0; i < 5; ++i)
        s.Line(35, 56, 12 + i * 12, 10, "#c07060", 2);
    return s.Finish();
}

TPicture Scissors()
{
    TSketch s(90, 60);
    s.Line(30, 20, 88, 44, "#9aa0aa", 5);
    s.Line(30, 40, 88, 16, "#b8bcc8", 5);
    // Blades cross before the finger rings are drawn, and each ring is filled with kHitTint so its
    // hole is clickable.
    s.Circle(16, 14, 11, Fill(kHitTint).Line("#d03030", 5));
    s.Circle(16, 46, 11, Fill(kHitTint).Line("#d03030", 5));
    return s.Finish();
}

TPicture Ring()
{
    TSketch s(50, 56);
    // The band's hole is kHitTint; the stone at y 4..20 sits over the band's top.
    s.Ellipse(25, 34, 19, 18, Fill(kHitTint).Line("#e8c050", 6));
    s.Polygon({{25, 4}, {35, 12}, {25, 20}, {15, 12}}, Grade("#e0f8ff", "#60b0e0").Line("#3a6a8a", 1));
    return s.Finish();
}

TPicture Butterfly()
{
    TSketch s(80, 60);
    s.Ellipse(22, 22, 20, 16, Grade("#4ac0e8", "#1a5a9a").Line("#0a2a4a", 2));
    s.Ellipse(58, 22, 20, 16, Grade("#4ac0e8", "#1a5a9a").Line("#0a2a4a", 2));
    s.Ellipse(26, 44, 14, 12, Grade("#f0a030", "#a05010").Line("#0a2a4a", 2));
    s.Ellipse(54, 44, 14, 12, Grade("#f0a030", "#a05010").Line("#0a2a4a", 2));
    // Body drawn last, over the inner edges of the four wings.
    s.Ellipse(40, 32, 4, 22, Fill("#1a1a1a"));
    return s.Finish();
}

TPicture Bird()
{
    TSketch s(80, 60);
    s.Ellipse(36, 34, 26, 18, Grade("#8a5a3a", "#d8b090").Line("#3a2010", 2));
    s.Circle(60, 22, 12, Fill("#8a5a3a").Line("#3a2010", 2));
    s.Polygon({{70, 20}, {80, 24}, {70, 27}}, Fill("#e8a020"));
    s.Circle(62, 19, 2, Fill("#000000"));
    s.Polygon({{10, 30}, {0, 22}, {4, 40}}, Fill("#5a3a20"));
    return s.Finish();
}

TPicture Can()
{
    TSketch s(100, 80);
    // Spout stroke first, handle arc next, then the body, which covers both where they meet it.
    s.Line(70, 40, 96, 14, "#4a8a5a", 6);
    s.Arc(40, 22, 18, 16, 180, 360, "#2a5a3a", 4);
    s.Rect(14, 24, 56, 52, Grade("#6ab07a", "#2a5a3a", true).Line("#1a3a24", 2), 4);
    return s.Finish();
}

TPicture Barrel()
{
    TSketch s(80, 100);
    s.Path("M 10 6 C 0 40 0 60 10 94 L 70 94 C 80 60 80 40 70 6 Z",
           Grade("#9a6030", "#5a3010", true).Line("#2a1404", 2));
    s.Line(4, 30, 76, 30, "#404048", 4);
    s.Line(4, 70, 76, 70, "#404048", 4);
    s.Ellipse(40, 6, 30, 5, Fill("#7a4a20").Line("#2a1404", 2));
    return s.Finish();
}

TPicture Jar()
{
    TSketch s(60, 80);
    s.Rect(10, 18, 40, 58, Grade("#c8e0f0c0", "#6a90b0c0", true).Line("#3a5a7a", 2), 8);
    s.Rect(14, 8, 32, 12, Fill("#8a6a3a").Line("#3a2a10", 2));
    s.Rect(16, 40, 28, 18, Fill("#f2e8c8"));
    return s.Finish();
}

TPicture Rope()
{
    TSketch s(80, 60);
    // Solid kHitTint under the four coils, which alternate two colours and shrink by 7 × 5 each,
    // from 36 × 26 down to 15 × 11.
    s.Ellipse(40, 30, 36, 26, Fill(kHitTint));
    for (int i = 0; i < 4; ++i)
        s.Ellipse(40, 30, 36 - i * 7, 26 - i * 5, Outline(i % 2 ? "#b89a5a" : "#8a6a30", 5));
    return s.Finish();
}

TPicture Anchor()
{
    TSketch s(70, 90);
    // Top ring filled with kHitTint; the shank starts at y 17, just below the ring's 7-pixel
    // radius.
    s.Circle(35, 10, 7, Fill(kHitTint).Line("#4a4a55", 4));
    s.Line(35, 17, 35, 80, "#4a4a55", 6);
    s.Line(18, 28, 52, 28, "#4a4a55", 5);
    s.Arc(35, 58, 28, 24, 0, 180, "#4a4a55", 6);
    return s.Finish();
}

// Built once, on first call; as a std::map its keys, and so ObjectNames, come in alphabetical
// order.
const std::map<std::string, TPainter>& Painters()
{
    // "key" draws SmallKey, the loose key of the scenes, not the numbered keys of the keys game.
    static const std::map<std::string, TPainter> painters = {
        {"cup", Cup},           {"book", Book},           {"candle", Candle},
        {"apple", Apple},       {"clock", Clock},         {"feather", Feather},
        {"glasses", Glasses},   {"teapot", Teapot},       {"bottle", Bottle},
        {"hat", Hat},           {"bell", Bell},           {"spoon", Spoon},
        {"amulet", Amulet},     {"star", Star},           {"print", Print},
        {"key", SmallKey},      {"chest", Chest},         {"umbrella", Umbrella},
        {"mushroom", Mushroom}, {"leaf", Leaf},           {"coin", Coin},
        {"lamp", Lamp},         {"shell", Shell},         {"scissors", Scissors},
        {"ring", Ring},         {"butterfly", Butterfly}, {"bird", Bird},
        {"can", Can},           {"barrel", Barrel},       {"jar", Jar},
        {"rope", Rope},         {"anchor", Anchor},       {"torch", Torch},
    };
    return painters;
}

} // namespace

std::vector<std::string> ObjectNames()
{
    std::vector<std::string> names;
    // Order follows the map: "amulet", "anchor", "apple", and so on.
    for (const auto& entry : Painters())
        names.push_back(entry.first);
    return names;
}

TPicture DrawObject(const std::string& name)
{
    const auto found = Painters().find(name);
    // An unknown name gives a default TPicture; WriteScene reads its zero width as nothing to draw
    // and stops.
    return found == Painters().end() ? TPicture() : found->second();
}

} // namespace scenegen
