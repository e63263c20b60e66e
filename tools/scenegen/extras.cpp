#include "extras.h"

#include "objects.h"
#include "sketch.h"

#include "core/platform/stringtable.h"
#include "game/scenes/scenenames.h"

#include <Magick++.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace scenegen {

namespace {

// A key item's name in the game: the layer name after "<scene>-key-".
std::string KeyItem(const std::string& label)
{
    const size_t at = label.find("-key-");
    return at == std::string::npos ? std::string() : label.substr(at + 5);
}

// The name the item list shows for a layer, as the game finds it: the
// string table's text for the layer name, or, when the table has none
// ("#####"), the layer name cleaned.
TString ListedName(TStringTable& texts, const std::string& label)
{
    const TString layer(label.c_str());
    const TString text = texts.GetStringWithArgs(layer);
    return text == TString("#####") ? MakeDisplayName(layer) : text;
}

// Every object but the hints and the prints can be named in the list.
bool IsListed(const std::string& label)
{
    const TObjectKind kind = ObjectKindOf(TString(label.c_str()));
    return kind == TObjectKind::kOrdinary || kind == TObjectKind::kKey || kind == TObjectKind::kInventory;
}

// A picture as a silhouette shows it: every pixel black, the outline kept.
TPicture Shape(TPicture picture)
{
    for (size_t at = 0; at < picture.rgba.size(); at += 4)
        picture.rgba[at] = picture.rgba[at + 1] = picture.rgba[at + 2] = 0;
    return picture;
}

TPicture Twice(const TPicture& picture)
{
    TPicture big(picture.width * 2, picture.height * 2);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            const uint8_t* from = picture.At(x / 2, y / 2);
            std::copy(from, from + 4, big.At(x, y));
        }
    return big;
}

// A light for multiplicative blending: white in a soft disc of `radius`,
// `dark` grey outside. The torch draws it four times its size centred on
// the pointer, so at 400 × 300 (1600 × 1200 on screen) the dark covers the
// whole 800 × 600 scene wherever the pointer is, even in a corner.
TPicture Light(double radius, int dark)
{
    TPicture light(400, 300);
    for (int y = 0; y < light.height; ++y)
        for (int x = 0; x < light.width; ++x) {
            const double d = std::hypot(x - 199.5, y - 149.5);
            const double t = std::clamp((d - radius * 0.6) / (radius * 0.4), 0.0, 1.0);
            const auto level = uint8_t(std::lround(255.0 - t * (255.0 - dark)));
            uint8_t* p = light.At(x, y);
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    return light;
}

TPicture Page()
{
    TSketch s(800, 600);
    s.Rect(0, 0, 800, 600, Grade("#3a2414", "#24160c"));
    s.Rect(40, 30, 720, 540, Grade("#f4e8c8", "#e2cfa0", true).Line("#8a6a3a", 3), 10);
    s.Line(400, 36, 400, 564, "#b89a68", 2);
    // Ruled under the text's lines: the pages write from 124 at 20 pixels a
    // line, the first line's foot at 138.
    for (int y = 141; y < 540; y += 20) {
        s.Line(70, y, 380, y, "#d4bf94", 1);
        s.Line(420, y, 730, y, "#d4bf94", 1);
    }
    return s.Finish();
}

TPicture Seal()
{
    TSketch s(220, 220);
    s.Rect(4, 4, 212, 212, Grade("#d8c08a", "#b89a60").Line("#7a5a2a", 3), 6);
    s.Line(4, 4, 110, 110, "#9a7a48", 2);
    s.Line(216, 4, 110, 110, "#9a7a48", 2);
    s.Circle(110, 110, 34, Grade("#b02020", "#6a0a0a").Line("#4a0505", 3));
    s.Text(110, 122, "?", TFont::kSerif, 36, "#f0d0b0");
    return s.Finish();
}

// A hint button of the HUD: a lamp-lit disc with a question mark.
TPicture HintButton(const std::string& rim, const std::string& light)
{
    TSketch s(30, 30);
    s.Circle(15, 15, 13, Grade(light, "#8a5a10").Line(rim, 2));
    s.Text(15, 23, "?", TFont::kSerif, 20, "#3a2006");
    return s.Finish();
}

// The map's mark of a solved scene, in place of its plaque: the plaque
// greyed, a green tick, and the scene's name where the plaque shows it.
TPicture DonePlaque(const std::string& name)
{
    TSketch s(120, 90);
    s.Rect(2, 2, 116, 86, Grade("#8a8a80", "#6e6e66").Line("#3c2c1c", 4), 14);
    s.Path("M 34 34 L 50 50 L 86 18", Outline("#3caa50", 8));
    s.Text(60, 77, name, TFont::kSans, 16, "#f5ebcc");
    return s.Finish();
}

// Behind the journal's list of key items, which is written in white.
TPicture Panel()
{
    TSketch s(320, 420);
    s.Rect(2, 2, 316, 416, Grade("#4a3020", "#2a1a10").Line("#8a6a3a", 3), 12);
    return s.Finish();
}

void Write(const TPicture& picture, const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    Magick::Image image(size_t(picture.width), size_t(picture.height), "RGBA", Magick::CharPixel,
                        picture.rgba.data());
    image.type(Magick::TrueColorMatteType);
    image.write("png:" + file.string());
}

} // namespace

TPicture Torch()
{
    TSketch s(50, 100);
    s.Glow(25, 20, 18, 20, "#fff6c0", "#ff9a2000", 6);
    s.Path("M 12 30 L 38 30 L 32 44 L 18 44 Z", Grade("#c0c0c8", "#6a6a78").Line("#2a2a30", 2));
    s.Rect(18, 44, 14, 50, Grade("#8a5a2a", "#4a2a10", true).Line("#2a1404", 2), 3);
    s.Ellipse(25, 30, 13, 4, Fill("#fff4b0").Line("#6a6a78", 1));
    return s.Finish();
}

bool WriteExtras(const std::vector<TScenePlan>& scenes, const std::filesystem::path& assets,
                 TStringTable& texts)
{
    for (const TScenePlan& plan : scenes) {
        for (const TLayerPlan& object : plan.objects) {
            // The silhouette of each object the list can name, under the
            // name the silhouette window looks its picture up by.
            if (IsListed(object.label)) {
                const std::string name = SilhouettePictureName(ListedName(texts, object.label)).CStr();
                const std::filesystem::path file = std::filesystem::path(name + ".png").lexically_normal();
                if (name.empty() || file.is_absolute() || *file.begin() == "..") {
                    std::fprintf(stderr, "scenegen: \"%s\" is listed as \"%s\", no name for a picture\n",
                                 object.label.c_str(), name.c_str());
                    return false;
                }
                Write(Shape(DrawObject(object.thing)), assets / file);
            }
            const std::string item = KeyItem(object.label);
            if (item.empty())
                continue;
            const TPicture picture = DrawObject(object.thing);
            if (picture.width == 0) {
                std::fprintf(stderr, "scenegen: nothing draws key item \"%s\"\n", item.c_str());
                return false;
            }
            Write(Twice(picture), assets / plan.folder / (item + ".png"));
        }
        if (plan.light != 1.0) {
            Write(Light(40, 40), assets / "find" / plan.folder / "light.png");
            Write(Light(14, 16), assets / "find" / plan.folder / "dark.png");
        }
    }
    Write(HintButton("#5a3a08", "#ffe9a0"), assets / "ui" / "hint.png");
    Write(HintButton("#3a2004", "#e0b850"), assets / "ui" / "hint_down.png");
    Write(HintButton("#7a5a18", "#fff6d0"), assets / "ui" / "hint_over.png");
    // The names the map's plaques show (the string table's "<scene>Name").
    const std::pair<const char*, const char*> kMapScenes[] = {
        {"study", "Study"}, {"garden", "Garden"}, {"cellar", "Cellar"}, {"office", "Office"}, {"pub", "Pub"}};
    for (const auto& [scene, name] : kMapScenes)
        Write(DonePlaque(name), assets / "find" / scene / (std::string(scene) + "_done.png"));
    Write(Page(), assets / "journal" / "page.png");
    Write(Seal(), assets / "journal" / "seal.png");
    Write(Panel(), assets / "journal" / "panel.png");
    return true;
}

} // namespace scenegen
