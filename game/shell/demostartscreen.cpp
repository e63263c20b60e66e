/*
 * Builds the demo start screen: it loads the pictures, the text fonts and an animated decoration,
 * then hands the window manager one drawing function that draws the pictures, then the decoration,
 * then each text line through the vector drawer. The decoration is owned by that function. A frame
 * task and `gDecoration` hold it only weakly, so both end or go empty once it is gone. The task
 * also has the window manager redraw whenever the decoration changes frame.
 */
#include "game/shell/demostartscreen.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/textures/texture.h"
#include "core/os/system/unicode.h"
#include "core/platform/platform.h"
#include "core/platform/task.h"
#include "core/windows/windowmanager.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr float kScreenWidth = 800;
constexpr float kOutlineWidth = 1.0f;

// Splits a 0xRRGGBB value into opaque bytes: 0xF0D890 gives red 240, green 216, blue 144.
TColor FromBytes(unsigned rgb)
{
    TColor colour;
    SetColorBytes(colour, int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), 255);
    return colour;
}

// The glyph indexes of the text's characters that the font has.
std::vector<int> Glyphs(const TVectorFont& font, const char* text)
{
    std::vector<int> glyphs;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // The pointer and the remaining count move by the bytes the decoder reports used. A character
    // the font lacks is dropped, so it adds no width when the line is centred.
    for (size_t left = std::strlen(text); left > 0;) {
        size_t used = 1;
        const int glyph = font.FindGlyph(os::DecodeUtf8Sequence(p, left, used));
        if (glyph >= 0)
            glyphs.push_back(glyph);
        p += used;
        left -= used;
    }
    return glyphs;
}

// One centred line: glyphs placed by their advances at the size's scale
// (font units to quarter pixels), each in its fit scale.
void DrawLine(TQzMiniVecDraw& drawer, const TVectorFont& font, const TDemoText& line)
{
    // Maps font units to quarter pixels: the line's pixel size, times four, times the glyph body
    // fraction, over the font's full height. Widths are divided by four to get pixels.
    const float scale =
        GetGlyphBodyFraction() * float(line.size) * 4.0f / (font.GetAscent() + font.GetDescent());
    const std::vector<int> glyphs = Glyphs(font, line.text);
    float width = 0;
    for (int glyph : glyphs)
        width += font.GetAdvance(glyph) * scale / 4.0f;
    // Centres the line on the 800-pixel screen: a 400-pixel line starts at floor((800 - 400) / 2)
    // = 200, on the line's baseline.
    drawer.DrawTo(std::floor((kScreenWidth - width) / 2), float(line.baseline), nullptr);
    drawer.mCos = 1;
    drawer.mSin = 0;
    drawer.mSlant = false;
    // The outline width is set only while this line's glyphs are added. It is zeroed before the
    // flush, so later users of the drawer start with no outline.
    drawer.mStrokeWidth[0] = kOutlineWidth;
    drawer.mStrokeWidth[1] = 0;
    drawer.SetPaletteColour(255, FromBytes(line.outline), 1.0f);
    drawer.SetPaletteColour(1, FromBytes(line.fill), 1.0f);
    float pen = 0;
    for (int glyph : glyphs) {
        drawer.mScaleX = scale;
        drawer.mScaleY = scale * font.GetGlyphScale(glyph);
        // The pen advances in scaled units and is rounded for each glyph, so rounding errors do
        // not add up along the line.
        drawer.AddGlyph(font.GetGlyphOutline(glyph), int(std::lround(pen)), 0);
        pen += font.GetAdvance(glyph) * scale;
    }
    drawer.mStrokeWidth[0] = 0;
    drawer.Flush();
}

// Weak, so `GetDemoDecoration` never keeps the sprite alive after the drawing function lets it go.
std::weak_ptr<TAnimatedSprite> gDecoration;

// The window manager draws only when something changed: this has it draw
// again whenever the decoration shows another frame. It ends with the
// decoration.
class TDecorationWatch : public TTask {
public:
    TDecorationWatch(std::weak_ptr<TAnimatedSprite> sprite, TWindowManager& windows)
        : mSprite(std::move(sprite)), mWindows(windows)
    {
        if (auto shown = mSprite.lock())
            mShown = shown->GetFrame();
    }
    // Runs on the due pass only. `DoTask` returning false ends the task once the sprite is gone.
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        auto sprite = mSprite.lock();
        if (!sprite)
            return false;
        if (sprite->GetFrame() != mShown) {
            mShown = sprite->GetFrame();
            mWindows.Invalidate();
        }
        return true;
    }

private:
    std::weak_ptr<TAnimatedSprite> mSprite;
    TWindowManager& mWindows;
    int mShown = 0;
};

std::shared_ptr<TAnimatedSprite> MakeDecoration(TWindowManager& windows)
{
    auto texture = TAnimatedTexture::Get(kDemoDecoration.name);
    TPlatform* platform = TPlatform::GetInstance();
    // Without the texture or a platform there is no decoration. The drawing function skips a null
    // decoration.
    if (!texture || !platform)
        return nullptr;
    auto sprite = TAnimatedSprite::Create(0);
    sprite->SetTexture(texture);
    const TVec2 place(float(kDemoDecoration.x), float(kDemoDecoration.y));
    sprite->GetSpec() = TDrawSpec(&place);
    sprite->Play("DoAnim");
    platform->AddFrameTask(new TDecorationWatch(sprite, windows));
    return sprite;
}

} // namespace

void InstallDemoStartScreen(TWindowManager& windows)
{
    std::vector<std::pair<std::shared_ptr<TTexture>, const TDemoPicture*>> pictures;
    for (const TDemoPicture& picture : kDemoPictures) {
        if (std::shared_ptr<TTexture> texture = TTexture::Get(picture.name))
            pictures.emplace_back(std::move(texture), &picture);
    }
    std::vector<std::pair<TVectorFont*, const TDemoText*>> texts;
    for (const TDemoText& text : kDemoTexts) {
        if (TVectorFont* font = LoadVectorFont(text.font))
            texts.emplace_back(font, &text);
    }
    std::shared_ptr<TAnimatedSprite> decoration = MakeDecoration(windows);
    gDecoration = decoration;
    // The function keeps the textures and the decoration alive by capture. Fonts are kept as plain
    // pointers from the font loader.
    windows.SetDemoStartScreen(
        [pictures = std::move(pictures), texts = std::move(texts), decoration](TDrawState& state) {
            // Alpha blending: the masked picture's corners show the screen.
            state.SetBlendMode(0);
            for (const auto& [texture, picture] : pictures)
                texture->DrawAt(float(picture->x), float(picture->y), 1.0f, 1.0f, 0.0f, 0);
            if (decoration)
                decoration->Draw(TDrawSpec(), -1);
            if (TQzMiniVecDraw* drawer = GetVecDraw()) {
                for (const auto& [font, text] : texts)
                    DrawLine(*drawer, *font, *text);
            }
        });
    // The window manager draws only when invalidated, so the first frame needs this call.
    windows.Invalidate();
}

void RemoveDemoStartScreen(TWindowManager& windows)
{
    // Dropping the function releases the pictures and the function's hold on the decoration.
    windows.SetDemoStartScreen(nullptr);
}

std::shared_ptr<TAnimatedSprite> GetDemoDecoration()
{
    return gDecoration.lock();
}
