/*
 * Holds a value from 0 to 1 and draws its rail itself as up to three textured quads, while the
 * thumb is a TImage child. Init reads the description once. SetRails and SetThumbImages each call
 * UpdateThickness to size the slider across the rail, and PlaceThumb moves the thumb by the value.
 * A press on the thumb starts a drag that OnMouseMove turns into values and OnMouseUp ends, and
 * Notify tells the parent of each step.
 */
#include "core/windows/widgets/slider.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/vertexsource.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/intrange.h"
#include "core/script/luatable.h"
#include "core/script/message.h"
#include "core/windows/widgets/image.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowstyle.h"

#include "lua.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTriangleList = 4;
constexpr int kBlendNormal = 0;
constexpr int kCullNone = 1;
constexpr int kRailTop = 0;
constexpr int kRailMiddle = 1;
constexpr int kRailBottom = 2;

std::shared_ptr<TTexture> LoadTexture(const TString& name)
{
    // An empty key gives no texture, so that rail piece or thumb look is left out.
    return name.Length() > 0 ? TTexture::Get(name, 0) : nullptr;
}

// A style value's truth as scripts see it: everything but nil and false.
bool IsTrue(TLuaTable& value)
{
    lua_State* L = value.GetState();
    if (!L)
        return false;
    value.Push();
    const bool truth = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return truth;
}

} // namespace

TSlider::TSlider() : mThumb(new TImage(true))
{
}

TSlider::~TSlider()
{
    // Once a child, the thumb goes with the other children.
    if (!mThumb->GetParent())
        delete mThumb;
}

TWindow* TSlider::Create()
{
    return new TSlider();
}

void TSlider::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    if (mInitialised)
        return;
    mInitialised = true;
    const int w = style.GetInt("w", 0);
    const int h = style.GetInt("h", 0);
    // A 200 by 20 description without "hslider" is horizontal; a square one is vertical.
    if (std::unique_ptr<TLuaTable> hslider{style.GetTable("hslider")})
        mHorizontal = IsTrue(*hslider);
    else
        mHorizontal = h < w;
    const TString railTop = style.GetString("railtop", "");
    const TString railMiddle = style.GetString("railmid", "");
    const TString railBottom = style.GetString("railbot", "");
    const TString thumb = style.GetString("sliderimage", "");
    const TString rollover = style.GetString("sliderrollimage", "");
    const TString name = style.GetString("name", "");
    const float scale = float(style.GetNumber("scale", 1.0));
    mYOffset = style.GetInt("yoffset", 0);
    // Silent, so the parent gets no message while loading. The thumb has no texture yet, so
    // PlaceThumb at the end places it again.
    SetValue(float(style.GetNumber("value", 0)), true);
    std::shared_ptr<TTexture> normal = LoadTexture(thumb);
    std::shared_ptr<TTexture> lit = LoadTexture(rollover);
    SetName(name);
    // Stored before SetThumbImages, which sizes the thumb with it, and before UpdateThickness,
    // which scales rail widths by it.
    mScale = scale;
    SetRails(LoadTexture(railTop), LoadTexture(railMiddle), LoadTexture(railBottom));
    SetThumbImages(normal, lit);
    PlaceThumb();
}

// 1.7 becomes 1, and -0.2 becomes 0.
void TSlider::SetValue(float value, bool silent)
{
    // NaN (a drag over a slider of no length) reads as 0.
    mValue = value > 0 ? std::min(value, 1.0f) : 0.0f;
    PlaceThumb();
    if (!silent)
        Notify(kSliderValChanged);
}

void TSlider::SetRails(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                       const std::shared_ptr<TTexture>& bottom)
{
    mRails[kRailTop] = top;
    mRails[kRailMiddle] = middle;
    mRails[kRailBottom] = bottom;
    UpdateThickness();
}

void TSlider::SetThumbImages(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollover)
{
    mThumbTexture = normal;
    mThumbRollover = rollover;
    mThumb->SetTexture(normal, mScale);
    if (!mThumb->GetParent())
        AddChild(mThumb, true);
    UpdateThickness();
}

// Horizontal, a width of 200 and a 20-pixel thumb at value 0.5 put its left edge at 0.5 × 180 =
// 90, with yoffset across the rail; vertical swaps the two.
void TSlider::PlaceThumb()
{
    // Sizes may reach the ends of the int range: the room is taken wide and
    // the place saturated.
    if (mHorizontal)
        mThumb->MoveTo(TruncateToInt(mValue * float(int64_t(GetWidth()) - mThumb->GetWidth())), mYOffset);
    else
        mThumb->MoveTo(mYOffset, TruncateToInt(mValue * float(int64_t(GetHeight()) - mThumb->GetHeight())));
}

void TSlider::UpdateThickness()
{
    int thickness = 0;
    for (const std::shared_ptr<TTexture>& rail : mRails)
        if (rail)
            thickness = std::max(thickness, TruncateToInt(mScale * float(rail->GetWidth())));
    // A 16-pixel rail at scale 1.5 gives 24, and a 30-pixel thumb at yoffset -4 gives 34, so the
    // slider is 34 across; the offset counts by size, whatever its sign.
    if (mThumbTexture) {
        const int thumb = mHorizontal ? mThumb->GetHeight() : mThumb->GetWidth();
        thickness = std::max(thickness, SaturateToInt(std::abs(int64_t(mYOffset)) + thumb));
    }
    mThickness = thickness;
    if (mHorizontal)
        SetSize(GetWidth(), thickness);
    else
        SetSize(thickness, GetHeight());
}

int TSlider::BuildRailQuad(const std::shared_ptr<TTexture>& texture, int offset, bool stretch,
                           TTexturedVertex* vertices) const
{
    if (!texture)
        return 0;
    const int w = texture->GetWidth();
    const int h = texture->GetHeight();
    const int thickness = mHorizontal ? GetHeight() : GetWidth();
    // Centres the texture across the slider: 34 across and 16 wide give 9, rounded toward zero.
    const int across = (thickness - w) / 2;
    int length = h;
    // The middle fills what the caps leave: 200 long with caps of 10 and 10 gives 180.
    if (stretch) {
        const int caps = (mRails[kRailTop] ? mRails[kRailTop]->GetHeight() : 0) +
                         (mRails[kRailBottom] ? mRails[kRailBottom]->GetHeight() : 0);
        length = (mHorizontal ? GetWidth() : GetHeight()) - caps;
    }
    int paddedWidth = 0, paddedHeight = 0;
    texture->GetPaddedSize(paddedWidth, paddedHeight);
    static constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    // White, with mRailAlpha in the top byte, clamped to 0..255 first.
    const uint32_t diffuse = (uint32_t(std::clamp(mRailAlpha * 255.0f, 0.0f, 255.0f)) << 24) | 0xFFFFFFu;
    for (int i = 0; i < 6; ++i) {
        const float cx = kCorners[i][0];
        const float cy = kCorners[i][1];
        TTexturedVertex& v = vertices[i];
        // The texture's height (cy) runs along the rail and its width (cx) across it.
        if (mHorizontal) {
            v.x = float(offset) + float(length) * cy;
            v.y = float(across) + float(w) * cx;
        } else {
            v.x = float(across) + float(w) * cx;
            v.y = float(offset) + float(length) * cy;
        }
        v.z = 0.1f;
        v.reserved = 0.5f;
        v.diffuse = diffuse;
        v.specular = 0xFF000000u;
        // Coordinates reach only the texture's own pixels within its padded size; a zero padded
        // side gives 0.
        v.u = paddedWidth ? cx * float(w) / float(paddedWidth) : 0;
        v.v = paddedHeight ? cy * float(h) / float(paddedHeight) : 0;
    }
    return length;
}

void TSlider::Draw()
{
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun end(state->Begin2d());
    bool first = true;
    int offset = 0;
    for (int piece : {kRailTop, kRailMiddle, kRailBottom}) {
        TTexturedVertex vertices[6];
        const int length = BuildRailQuad(mRails[piece], offset, piece == kRailMiddle, vertices);
        // A missing piece fills no vertices and adds no length, so it is skipped before drawing.
        if (!mRails[piece])
            continue;
        offset += length;
        if (first) {
            state->SetBlendMode(kBlendNormal);
            state->SetCullMode(kCullNone);
            first = false;
        }
        state->SetTexture(mRails[piece]);
        TVertexSource source;
        source.InitTextured(vertices, 6);
        state->DrawVertices(kTriangleList, source);
    }
}

void TSlider::ShowThumb(bool lit)
{
    mThumb->SetTexture(lit && mThumbRollover ? mThumbRollover : mThumbTexture, mScale);
}

void TSlider::SetHovering(bool hovering)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    if (hovering)
        manager->AddHover(this);
    else
        manager->RemoveHover(this);
}

void TSlider::Notify(int type)
{
    if (TWindow* parent = GetParent())
        parent->SendMessage(new TMessage(type, GetName(), nullptr));
}

bool TSlider::OnMouseDown(const TPoint& point)
{
    const TRect thumb = mThumb->GetRect();
    if (thumb.Contains(point)) {
        // The slider joins the manager's hover list for the drag.
        mDragging = true;
        SetHovering(true);
        return true;
    }
    // A rail press moves nothing; it only tells the side. Horizontal, with the thumb at 90, a
    // press at 40 sends kSliderPageUp.
    const bool before = mHorizontal ? point.x < thumb.left : point.y < thumb.top;
    Notify(before ? kSliderPageUp : kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point)
{
    ShowThumb(mThumb->GetRect().Contains(point) || mDragging);
    if (GetLocalRect().Contains(point) || mDragging) {
        SetHovering(true);
    } else {
        // Off the slider and not dragging, it leaves the hover list and goes unlit.
        SetHovering(false);
        ShowThumb(false);
    }
    if (!mDragging)
        return false;
    const int length = mHorizontal ? GetWidth() : GetHeight();
    const int along = mHorizontal ? point.x : point.y;
    // The value is the pointer's share of the whole length, so 150 of 200 gives 0.75 and is
    // notified on every move. Points past either end clamp.
    SetValue(length > 0 ? float(along) / float(length) : 0.0f, false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point)
{
    if (!mDragging)
        return false;
    mDragging = false;
    ShowThumb(mThumb->GetRect().Contains(point));
    if (!GetLocalRect().Contains(point)) {
        SetHovering(false);
        ShowThumb(false);
    }
    Notify(kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave()
{
    // While dragging, leaving keeps the thumb lit and the slider hovering; only OnMouseUp ends the
    // drag.
    if (!mDragging) {
        ShowThumb(false);
        SetHovering(false);
    }
    return true;
}
