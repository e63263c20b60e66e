#include "game/shell/demostartscreen.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/platform.h"
#include "core/platform/task.h"
#include "core/windows/windowmanager.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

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
    std::shared_ptr<TAnimatedSprite> decoration = MakeDecoration(windows);
    gDecoration = decoration;
    windows.SetDemoStartScreen([pictures = std::move(pictures), decoration](TDrawState& state) {
        // Alpha blending: the masked picture's corners show the screen.
        state.SetBlendMode(0);
        for (const auto& [texture, picture] : pictures)
            texture->DrawAt(float(picture->x), float(picture->y), 1.0f, 1.0f, 0.0f, 0);
        if (decoration)
            decoration->Draw(TDrawSpec(), -1);
    });
    windows.Invalidate();
}

void RemoveDemoStartScreen(TWindowManager& windows)
{
    windows.SetDemoStartScreen(nullptr);
}

std::shared_ptr<TAnimatedSprite> GetDemoDecoration()
{
    return gDecoration.lock();
}
