#include "game/shell/demostartscreen.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/windows/windowmanager.h"

#include <memory>
#include <utility>
#include <vector>

void InstallDemoStartScreen(TWindowManager& windows)
{
    std::vector<std::pair<std::shared_ptr<TTexture>, const TDemoPicture*>> pictures;
    for (const TDemoPicture& picture : kDemoPictures) {
        if (std::shared_ptr<TTexture> texture = TTexture::Get(picture.name))
            pictures.emplace_back(std::move(texture), &picture);
    }
    windows.SetDemoStartScreen([pictures = std::move(pictures)](TDrawState& state) {
        // Alpha blending: the masked picture's corners show the screen.
        state.SetBlendMode(0);
        for (const auto& [texture, picture] : pictures)
            texture->DrawAt(float(picture->x), float(picture->y), 1.0f, 1.0f, 0.0f, 0);
    });
    windows.Invalidate();
}

void RemoveDemoStartScreen(TWindowManager& windows)
{
    windows.SetDemoStartScreen(nullptr);
}
