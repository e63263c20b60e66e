#pragma once
// How the display handler reaches textures, which live in their own module:
// a texture's device surface and size, whether it is a plain surface (never
// bound, never drawn into), render-target passes, and the note that the
// display was made again. The texture module installs its implementation;
// until then textures bind nothing and render targets are refused.

#include <memory>

class TTexture;
namespace os {
class TSurface;
}

class TTextureAccess {
public:
    virtual ~TTextureAccess() = default;
    // The surface to bind or fill; null when the texture has none now.
    virtual std::shared_ptr<os::TSurface> GetSurface(const TTexture& texture) = 0;
    virtual bool IsPlainSurface(const TTexture& texture) = 0;
    virtual void GetSize(const TTexture& texture, int& width, int& height) = 0;
    // A display was created: drop the cached texture pixel-format choice.
    virtual void OnDisplayCreated() {}
    // Opens a pass drawing into `target` in render-target mode `mode`; false
    // when refused. EndRenderTarget closes it.
    virtual bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode) { return false; }
    virtual void EndRenderTarget() {}
};

// Null until the texture module installs one. Not owned.
TTextureAccess* GetTextureAccess();
void SetTextureAccess(TTextureAccess* access);
