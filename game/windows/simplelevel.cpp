#include "game/windows/simplelevel.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"
#include "game/windows/dialogue.h"

TWindow* CSimpleLevel::Create()
{
    return new CSimpleLevel();
}

void CSimpleLevel::InitGame(TWindowStyle& style)
{
    const TString image = style.GetString("image", "");
    // An empty or missing "image" leaves mPicture null, so Draw draws only the game window.
    if (image.Length() != 0)
        mPicture = TTexture::Get(image);
}

void CSimpleLevel::Draw()
{
    if (TDrawState* state = TDrawState::Peek(); state && mPicture) {
        EndDraw2dIfBegun block(state->Begin2d());
        mPicture->DrawAt(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    TGameWindow::Draw();
}

bool CSimpleLevel::OnMouseDown(const TPoint& point)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    // A click while a TDialogue named "Dialogue" is open is swallowed and leaves the level
    // unsolved.
    if (root && WindowCast<TDialogue>(root->FindChild("Dialogue", -1)))
        return true;
    CompleteLevel();
    return true;
}
