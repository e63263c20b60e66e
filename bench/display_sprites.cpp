// The game's common drawing through the software display device: textures
// drawn 1:1 at texel centres, as the renderer's 2D mode draws them (lit
// vertices through its half-pixel orthographic projection, linear filter,
// clamp, alpha test >= 1, source-alpha blending) onto an 800 x 600
// X8R8G8B8 back buffer. One full-screen picture, and 117 sprites of 64 x 64
// from eight textures (one texture bound per sprite, the game's scene
// draw), side by side with pixman composing the same pictures at the same
// places (OVER of premultiplied A8R8G8B8 images, unscaled). Pictures go
// into their textures at the top-left of a power-of-two buffer, as the
// engine's decoders leave them, so the device reads the picture's own
// texels.
//
// Both sides must make the same frame: before timing, each draws its scene
// once onto the same ground and every pixel's colour is compared (the
// X byte of the screens is left out). The device blends straight alpha,
// (s a + d (255 - a)) / 255 rounded once, and pixman premultiplied pixels,
// s a / 255 + d (255 - a) / 255 rounded apiece; the two agree byte for
// byte where s a is a multiple of 255, so the pictures keep their soft
// edges (alpha in steps of 17) with each colour a multiple of 255 /
// gcd(a, 255). The work per pixel is the same on both sides whatever the
// values.
//
// Counters: the device's MPix/s and speed_vs_pixman, pixman's time over
// the device's for the same frame (at or above 1: as fast as pixman or
// faster), pixman run alternately in the same benchmark. After the run,
// both are printed for every benchmark as the median over the repetitions
// (5 unless --benchmark_repetitions says otherwise) with their range.

#include "bench/framecheck.h"
#include "bench/pixmanratio.h"
#include "core/os/display/display.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/texturemaker.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace os;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSprite = 64;
constexpr int kSprites = 117;
constexpr int kSpriteTextures = 8;

struct TImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // straight alpha
};

uint32_t Premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    auto c = [&](int sh) { return (((p >> sh) & 0xFF) * a + 127) / 255 << sh; };
    return (a << 24) | c(16) | c(8) | c(0);
}

// `c` moved to the nearest value whose product with `a` is a multiple of
// 255: there straight-alpha and premultiplied blending round alike.
uint32_t BlendExact(uint32_t c, uint32_t a)
{
    const uint32_t step = 255 / std::gcd(a == 0 ? 255u : a, 255u);
    return std::min((c + step / 2) / step * step, 255u);
}

// Soft-edged discs on a clear ground: runs of transparent, opaque and
// blended pixels, as sprites and overlays have.
TImage Discs(int width, int height, int radius, uint32_t seed)
{
    TImage image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int cx = (x / (2 * radius)) * 2 * radius + radius;
            const int cy = (y / (2 * radius)) * 2 * radius + radius;
            const double d = std::hypot(double(x - cx) + 0.5, double(y - cy) + 0.5);
            const double edge = std::clamp((double(radius) - d) / 6.0, 0.0, 1.0);
            const uint32_t a = uint32_t(std::lround(edge * 15.0)) * 17;
            const uint32_t r = BlendExact(uint32_t(x * 255 / width) ^ (seed & 0xFF), a);
            const uint32_t g = BlendExact(uint32_t(y * 255 / height), a);
            const uint32_t b = BlendExact(uint32_t((x + y + int(seed)) & 0xFF), a);
            image.pixels[size_t(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return image;
}

struct TPlace {
    int x, y;
};

std::vector<TPlace> SpritePlaces()
{
    std::vector<TPlace> places;
    uint32_t state = 12345;
    auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(range));
    };
    for (int i = 0; i < kSprites; ++i)
        places.push_back({next(kWidth - kSprite + 1), next(kHeight - kSprite + 1)});
    return places;
}

struct TLitVertex {
    float x, y, z, reserved;
    uint32_t diffuse, specular;
    float u, v;
};

class TDeviceScene {
public:
    bool Open()
    {
        TDisplayConfig config = MakeDefaultDisplayConfig();
        mCaps = config.devices[0];
        if (Failed(TDisplay::Create(config, nullptr, mDisplay)) ||
            Failed(mDisplay->SetCooperativeLevel(1, kCoopNormal)))
            return false;
        mDisplay->SetVideoMemoryBudget(256ull << 20);
        TSurfaceDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.format = kFormatX8R8G8B8;
        desc.caps = kCapsOffscreenPlain | kCaps3dDevice;
        if (Failed(mDisplay->CreateSurface(desc, mTarget)) ||
            Failed(mDisplay->CreateDevice(mCaps.guid, mTarget, mDevice)))
            return false;
        TDevice& d = *mDevice;
        // The renderer's 2D state.
        d.SetRenderState(TRenderState::Lighting, 0);
        d.SetRenderState(TRenderState::CullMode, kCullNone);
        d.SetRenderState(TRenderState::ZEnable, 0);
        d.SetRenderState(TRenderState::AlphaTestEnable, 1);
        d.SetRenderState(TRenderState::AlphaRef, 1);
        d.SetRenderState(TRenderState::AlphaFunc, kCmpGreaterEqual);
        d.SetRenderState(TRenderState::AlphaBlendEnable, 1);
        d.SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetTextureStageState(0, TStageState::ColorOp, kTopModulate);
        d.SetTextureStageState(0, TStageState::ColorArg1, kTaTexture);
        d.SetTextureStageState(0, TStageState::ColorArg2, kTaCurrent);
        d.SetTextureStageState(0, TStageState::AlphaOp, kTopModulate);
        d.SetTextureStageState(0, TStageState::AlphaArg1, kTaTexture);
        d.SetTextureStageState(0, TStageState::AlphaArg2, kTaCurrent);
        d.SetTextureStageState(0, TStageState::MagFilter, kFilterLinear);
        d.SetTextureStageState(0, TStageState::MinFilter, kFilterLinear);
        d.SetTextureStageState(0, TStageState::MipFilter, kMipLinear);
        d.SetTextureStageState(0, TStageState::AddressU, kAddressClamp);
        d.SetTextureStageState(0, TStageState::AddressV, kAddressClamp);
        TMatrix4 ortho;
        const float l = 0.5f, r = kWidth + 0.5f, t = 0.5f, b = kHeight + 0.5f;
        ortho.m[0][0] = 2 / (r - l);
        ortho.m[1][1] = 2 / (t - b);
        ortho.m[3][0] = -(r + l) / (r - l);
        ortho.m[3][1] = -(t + b) / (t - b);
        d.SetTransform(TTransform::Projection, ortho);
        return true;
    }

    // The image in a texture padded to powers of two, as the engine loads
    // pictures: at the top-left of a buffer of the texture's size, loaded
    // unscaled.
    std::shared_ptr<TSurface> Texture(const TImage& image)
    {
        TTextureRequest request;
        request.width = uint32_t(image.width);
        request.height = uint32_t(image.height);
        std::shared_ptr<TSurface> texture;
        if (Failed(CreateFittedTexture(*mDisplay, mCaps, request, texture)))
            return nullptr;
        const int w = int(request.width), h = int(request.height);
        std::vector<uint32_t> padded(size_t(w) * size_t(h), 0);
        for (int y = 0; y < image.height; ++y)
            std::copy_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width, image.width,
                        padded.begin() + std::ptrdiff_t(y) * w);
        if (Failed(LoadTexturePixels(*texture, 0, padded.data(), uint32_t(w), uint32_t(w), uint32_t(h),
                                     TPixelRect{0, 0, w, h}, kLoadFilterPoint)))
            return nullptr;
        return texture;
    }

    void Clear(uint32_t colour) { mDevice->Clear(0, nullptr, kClearTarget, colour, 1.0f); }

    void Draw(const std::shared_ptr<TSurface>& texture, int x, int y, int w, int h)
    {
        const float u = float(w) / float(texture->GetWidth());
        const float v = float(h) / float(texture->GetHeight());
        const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
        const TLitVertex quad[] = {{x0, y0, 0, 0, 0xFFFFFFFF, 0, 0, 0},
                                   {x1, y0, 0, 0, 0xFFFFFFFF, 0, u, 0},
                                   {x1, y1, 0, 0, 0xFFFFFFFF, 0, u, v},
                                   {x0, y1, 0, 0, 0xFFFFFFFF, 0, 0, v}};
        mDevice->SetTexture(0, texture);
        mDevice->DrawPrimitive(kPrimTriangleFan, TVertexKind::LitVertex, quad, 4, 0);
    }

    TDevice& Device() { return *mDevice; }
    const TSurface& Target() const { return *mTarget; }

private:
    TDeviceCaps mCaps;
    std::shared_ptr<TDisplay> mDisplay;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TDevice> mDevice;
};

void Rate(benchmark::State& state, double pixels)
{
    state.counters["MPix/s"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The argument caps the instruction set: 2 AVX2 (where present), 1 SSE2.
void LimitIsa(const benchmark::State& state)
{
    LimitSpanIsa(TSpanIsa(state.range(0)));
}

constexpr uint32_t kGround = 0xFF203040;

class TPixmanImage {
public:
    explicit TPixmanImage(const TImage& image) : mPixels(image.pixels)
    {
        for (uint32_t& p : mPixels)
            p = Premultiplied(p);
        mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height, mPixels.data(),
                                          image.width * 4);
    }
    ~TPixmanImage() { pixman_image_unref(mImage); }
    TPixmanImage(const TPixmanImage&) = delete;
    TPixmanImage& operator=(const TPixmanImage&) = delete;
    pixman_image_t* Get() const { return mImage; }

private:
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
};

class TPixmanScreen {
public:
    TPixmanScreen() : mPixels(size_t(kWidth) * kHeight, kGround)
    {
        mImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mPixels.data(), kWidth * 4);
    }
    ~TPixmanScreen() { pixman_image_unref(mImage); }
    TPixmanScreen(const TPixmanScreen&) = delete;
    TPixmanScreen& operator=(const TPixmanScreen&) = delete;
    pixman_image_t* Get() const { return mImage; }
    const uint32_t* Pixels() const { return mPixels.data(); }

private:
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
};

// A scene: pictures, and which of them is drawn where, in order.
struct TScene {
    std::vector<TImage> images;
    struct TDraw {
        size_t image;
        int x, y;
    };
    std::vector<TDraw> draws;

    double Pixels() const
    {
        double n = 0;
        for (const TDraw& d : draws)
            n += double(images[d.image].width) * images[d.image].height;
        return n;
    }
};

TScene FullScreenScene()
{
    TScene scene;
    scene.images.push_back(Discs(kWidth, kHeight, 40, 7));
    scene.draws.push_back({0, 0, 0});
    return scene;
}

TScene SpriteScene()
{
    TScene scene;
    for (int i = 0; i < kSpriteTextures; ++i)
        scene.images.push_back(Discs(kSprite, kSprite, kSprite / 2, uint32_t(i * 31)));
    const std::vector<TPlace> places = SpritePlaces();
    for (int i = 0; i < kSprites; ++i)
        scene.draws.push_back({size_t(i % kSpriteTextures), places[size_t(i)].x, places[size_t(i)].y});
    return scene;
}

// pixman's side of a scene.
class TPixmanScene {
public:
    explicit TPixmanScene(const TScene& scene) : mScene(scene)
    {
        for (const TImage& image : scene.images)
            mImages.push_back(std::make_unique<TPixmanImage>(image));
    }
    // Kept out of line so profiles show each side's frame apart.
    [[gnu::noinline]] void Draw()
    {
        for (const TScene::TDraw& d : mScene.draws) {
            const TImage& image = mScene.images[d.image];
            pixman_image_composite32(PIXMAN_OP_OVER, mImages[d.image]->Get(), nullptr, mScreen.Get(), 0, 0, 0,
                                     0, d.x, d.y, image.width, image.height);
        }
        benchmark::DoNotOptimize(mScreen.Pixels());
    }
    const uint32_t* Pixels() const { return mScreen.Pixels(); }

private:
    const TScene& mScene;
    TPixmanScreen mScreen;
    std::vector<std::unique_ptr<TPixmanImage>> mImages;
};

// The device's side of a scene.
class TDeviceSceneDraw {
public:
    bool Open(const TScene& scene)
    {
        mScene = &scene;
        if (!mDevice.Open())
            return false;
        for (const TImage& image : scene.images) {
            mTextures.push_back(mDevice.Texture(image));
            if (!mTextures.back())
                return false;
        }
        mDevice.Clear(kGround);
        return true;
    }
    [[gnu::noinline]] void Draw()
    {
        mDevice.Device().BeginScene();
        for (const TScene::TDraw& d : mScene->draws) {
            const TImage& image = mScene->images[d.image];
            mDevice.Draw(mTextures[d.image], d.x, d.y, image.width, image.height);
        }
        mDevice.Device().EndScene();
        benchmark::DoNotOptimize(mDevice.Target().Bits());
    }
    const TSurface& Target() const { return mDevice.Target(); }

private:
    const TScene* mScene = nullptr;
    TDeviceScene mDevice;
    std::vector<std::shared_ptr<TSurface>> mTextures;
};

// Both sides draw the scene once on the same ground; "" when every pixel's
// colour agrees, else how they differ.
std::string CompareOnce(TDeviceSceneDraw& device, TPixmanScene& pixman)
{
    device.Draw();
    pixman.Draw();
    return benchsupport::CompareFrames(device.Target(), pixman.Pixels(), 0).failure;
}

// The device against pixman on one scene, checked once, then timed
// alternately.
void DeviceAgainstPixman(benchmark::State& state, const TScene& scene)
{
    LimitIsa(state);
    TDeviceSceneDraw device;
    if (!device.Open(scene)) {
        state.SkipWithError("no device");
        return;
    }
    TPixmanScene pixman(scene);
    if (const std::string difference = CompareOnce(device, pixman); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    benchsupport::AlternateWithPixman(
        state, scene.Pixels(), [&] { device.Draw(); }, [&] { pixman.Draw(); });
}

void PixmanAlone(benchmark::State& state, const TScene& scene)
{
    TPixmanScene pixman(scene);
    for (auto _ : state)
        pixman.Draw();
    Rate(state, scene.Pixels());
}

void BM_DeviceFullScreen(benchmark::State& state)
{
    DeviceAgainstPixman(state, FullScreenScene());
}

void BM_DeviceSprites(benchmark::State& state)
{
    DeviceAgainstPixman(state, SpriteScene());
}

void BM_PixmanFullScreen(benchmark::State& state)
{
    PixmanAlone(state, FullScreenScene());
}

void BM_PixmanSprites(benchmark::State& state)
{
    PixmanAlone(state, SpriteScene());
}

BENCHMARK(BM_DeviceFullScreen)
    ->Arg(2)
    ->Arg(1)
    ->ArgName("isa")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceSprites)->Arg(2)->Arg(1)->ArgName("isa")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSprites)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunAgainstPixman(argc, argv);
}
