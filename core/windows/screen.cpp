/*
 * Draws the screen root: an optional fill of the whole viewport in the background colour, then the
 * window manager's cache texture when there is one.
 */
#include "core/windows/screen.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/windows/windowmanager.h"

TScreen::TScreen()
{
    AddClassFlags(kWindowCacheable);
    SetFlags(GetFlags() | kWindowOpaque);
    SetName("_screen_");
}

TWindow* TScreen::Identity()
{
    // The function's own address is the type's factory id, which GetFactory answers and IsKindOf
    // compares.
    return reinterpret_cast<TWindow*>(&TScreen::Identity);
}

void TScreen::Draw()
{
    TDrawState* state = TDrawState::Peek();
    TWindowManager* manager = GetWindowManager();
    if (!state)
        return;
    // mNeverFill overrides mAlwaysFill; with neither set, the fill happens only while this screen
    // is the top modal window.
    if (!mNeverFill && (mAlwaysFill || (manager && manager->GetTopModal() == this))) {
        int32_t viewport[4];
        state->GetViewport(viewport);
        state->FillRect(TRect(0, 0, viewport[2] - viewport[0], viewport[3] - viewport[1]), mBackground,
                        nullptr);
    }
    if (!manager)
        return;
    if (const std::shared_ptr<TTexture>& cache = manager->GetCacheTexture()) {
        const bool begun = state->Begin2d();
        EndDraw2dIfBegun end(begun);
        // Textures draw centred on their point: the corner goes to the origin.
        cache->DrawAt(float(cache->GetWidth()) / 2, float(cache->GetHeight()) / 2, 1.0f, 1.0f, 0.0f, 0);
    }
}
