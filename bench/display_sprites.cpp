// The game's common drawing through the software display device: textures
// drawn 1:1 at texel centres, as the renderer's 2D mode draws them (lit
// vertices through its half-pixel orthographic projection, linear filter,
// clamp, alpha test >= 1, source-alpha blending) onto an 800 x 600
// X8R8G8B8 back buffer. One full-screen picture, and 117 sprites of 64 x 64
// from eight textures (one texture bound per sprite), side by side with
// pixman composing the same rectangles (OVER of premultiplied A8R8G8B8
// images, unscaled). Reports megapixels per second, and for the device the
// ratio of pixman's time to its own for the same drawing, pixman run
// alternately in the same benchmark.

#include "bench/pixmanratio.h"
#include "core/os/display/display.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/texturemaker.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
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
            const uint32_t a = uint32_t(std::lround(edge * 255.0));
            const uint32_t r = uint32_t(x * 255 / width) ^ (seed & 0xFF);
            const uint32_t g = uint32_t(y * 255 / height);
            const uint32_t b = uint32_t((x + y + int(seed)) & 0xFF);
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
    // pictures.
    std::shared_ptr<TSurface> Texture(const TImage& image)
    {
        TTextureRequest request;
        request.width = uint32_t(image.width);
        request.height = uint32_t(image.height);
        std::shared_ptr<TSurface> texture;
        if (Failed(CreateFittedTexture(*mDisplay, mCaps, request, texture)))
            return nullptr;
        LoadTexturePixels(*texture, 0, image.pixels.data(), uint32_t(image.width), uint32_t(image.width),
                          uint32_t(image.height), TPixelRect{0, 0, image.width, image.height},
                          kLoadFilterPoint);
        return texture;
    }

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
    TPixmanScreen() : mPixels(size_t(kWidth) * kHeight, 0xFF203040)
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

void BM_DeviceFullScreen(benchmark::State& state)
{
    LimitIsa(state);
    TDeviceScene scene;
    std::shared_ptr<TSurface> texture;
    const TImage picture = Discs(kWidth, kHeight, 40, 7);
    if (!scene.Open() || !(texture = scene.Texture(picture))) {
        state.SkipWithError("no device");
        return;
    }
    TPixmanScreen screen;
    TPixmanImage image(picture);
    benchsupport::AlternateWithPixman(
        state, double(kWidth) * kHeight,
        [&] {
            scene.Device().BeginScene();
            scene.Draw(texture, 0, 0, kWidth, kHeight);
            scene.Device().EndScene();
            benchmark::DoNotOptimize(scene.Target().Bits());
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, image.Get(), nullptr, screen.Get(), 0, 0, 0, 0, 0, 0,
                                     kWidth, kHeight);
            benchmark::DoNotOptimize(screen.Pixels());
        });
}

void BM_DeviceSprites(benchmark::State& state)
{
    LimitIsa(state);
    TDeviceScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<std::shared_ptr<TSurface>> textures;
    TPixmanScreen screen;
    std::vector<std::unique_ptr<TPixmanImage>> images;
    for (int i = 0; i < kSpriteTextures; ++i) {
        const TImage sprite = Discs(kSprite, kSprite, kSprite / 2, uint32_t(i * 31));
        textures.push_back(scene.Texture(sprite));
        images.push_back(std::make_unique<TPixmanImage>(sprite));
    }
    const std::vector<TPlace> places = SpritePlaces();
    benchsupport::AlternateWithPixman(
        state, double(kSprites) * kSprite * kSprite,
        [&] {
            scene.Device().BeginScene();
            for (int i = 0; i < kSprites; ++i)
                scene.Draw(textures[size_t(i % kSpriteTextures)], places[size_t(i)].x, places[size_t(i)].y,
                           kSprite, kSprite);
            scene.Device().EndScene();
            benchmark::DoNotOptimize(scene.Target().Bits());
        },
        [&] {
            for (int i = 0; i < kSprites; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, images[size_t(i % kSpriteTextures)]->Get(), nullptr,
                                         screen.Get(), 0, 0, 0, 0, places[size_t(i)].x, places[size_t(i)].y,
                                         kSprite, kSprite);
            benchmark::DoNotOptimize(screen.Pixels());
        });
}

void BM_PixmanFullScreen(benchmark::State& state)
{
    TPixmanScreen screen;
    TPixmanImage image(Discs(kWidth, kHeight, 40, 7));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, image.Get(), nullptr, screen.Get(), 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
        benchmark::DoNotOptimize(screen.Pixels());
    }
    Rate(state, double(kWidth) * kHeight);
}

void BM_PixmanSprites(benchmark::State& state)
{
    TPixmanScreen screen;
    std::vector<std::unique_ptr<TPixmanImage>> images;
    for (int i = 0; i < kSpriteTextures; ++i)
        images.push_back(
            std::make_unique<TPixmanImage>(Discs(kSprite, kSprite, kSprite / 2, uint32_t(i * 31))));
    const std::vector<TPlace> places = SpritePlaces();
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, images[size_t(i % kSpriteTextures)]->Get(), nullptr,
                                     screen.Get(), 0, 0, 0, 0, places[size_t(i)].x, places[size_t(i)].y,
                                     kSprite, kSprite);
        benchmark::DoNotOptimize(screen.Pixels());
    }
    Rate(state, double(kSprites) * kSprite * kSprite);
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

BENCHMARK_MAIN();
