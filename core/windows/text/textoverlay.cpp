/*
 * Supplies the graphics overlay's text drawer: each call builds a text layout for the text, draws
 * it once and deletes it.
 */
#include "core/windows/text/textoverlay.h"

#include "core/graphics/display/rendererhost.h"
#include "core/windows/text/textlayout.h"

namespace {

constexpr int kOverlaySide = 512;
constexpr int kOverlaySize = 16;

void DrawOverlayText(const TString& text)
{
    const TColor red(1, 0, 0, 1);
    TTextLayout* layout = CreateTextLayout("", kOverlaySide, kOverlaySide, 0, "", kOverlaySize, &red);
    layout->SetText(text);
    // Scale 1, no extra line spacing, full alpha, and a null target, so it draws to the screen.
    TTextLayout::RenderInRect(layout, TRect(0, 0, kOverlaySide, kOverlaySide), 1.0f, 0, 1.0f, nullptr);
    DeleteTextLayout(layout);
}

} // namespace

void InstallTextOverlay()
{
    SetOverlayTextDrawer(&DrawOverlayText);
}
