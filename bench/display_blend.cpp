// Full-screen 800 x 600 textured, alpha-blended quads through the software
// display device, point and linear filtered, side by side with the same
// composite done by pixman (OVER of a scaled 256 x 256 A8R8G8B8 image onto an
// X8R8G8B8 screen). Reports megapixels per second. pixman works on
// premultiplied pixels and the device on straight alpha; the work per pixel
// is the same: fetch and filter a texel, weigh it by alpha, blend. The
// device's benchmarks also run pixman's composite alternately and print
// the ratio of the times.

#include "bench/pixmanratio.h"
#include "core/os/display/display.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/texturemaker.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

namespace {

using namespace os;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTexture = 256;

std::vector<uint32_t> Pattern(bool premultiplied)
{
    std::vector<uint32_t> p(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            const uint32_t a = uint32_t((x + y) & 0xFF);
            uint32_t r = uint32_t(x), g = uint32_t(y), b = uint32_t((x * y) & 0xFF);
            if (premultiplied) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            p[size_t(y) * kTexture + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return p;
}

struct TVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// The pattern scaled over the screen by pixman.
class TPixmanQuad {
public:
    explicit TPixmanQuad(pixman_filter_t filter)
        : mPixels(Pattern(true)), mScreen(size_t(kWidth) * kHeight, 0xFF203040)
    {
        mSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture, mPixels.data(), kTexture * 4);
        mDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mScreen.data(), kWidth * 4);
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kTexture) / kWidth),
                                    pixman_double_to_fixed(double(kTexture) / kHeight));
        pixman_image_set_transform(mSrc, &scale);
        pixman_image_set_filter(mSrc, filter, nullptr, 0);
        pixman_image_set_repeat(mSrc, PIXMAN_REPEAT_PAD);
    }
    ~TPixmanQuad()
    {
        pixman_image_unref(mSrc);
        pixman_image_unref(mDst);
    }
    TPixmanQuad(const TPixmanQuad&) = delete;
    TPixmanQuad& operator=(const TPixmanQuad&) = delete;

    void Draw()
    {
        pixman_image_composite32(PIXMAN_OP_OVER, mSrc, nullptr, mDst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(mScreen.data());
    }

private:
    std::vector<uint32_t> mPixels;
    std::vector<uint32_t> mScreen;
    pixman_image_t* mSrc = nullptr;
    pixman_image_t* mDst = nullptr;
};

// The argument caps the instruction set: 2 AVX2 (where present), 1 SSE2.
void DeviceQuad(benchmark::State& state, uint32_t filter, pixman_filter_t pixmanFilter)
{
    LimitSpanIsa(TSpanIsa(state.range(0)));
    TDisplayConfig config = MakeDefaultDisplayConfig();
    std::shared_ptr<TDisplay> display;
    TDisplay::Create(config, nullptr, display);
    display->SetCooperativeLevel(1, kCoopNormal);
    TSurfaceDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.format = kFormatX8R8G8B8;
    desc.caps = kCapsOffscreenPlain | kCaps3dDevice;
    std::shared_ptr<TSurface> target;
    std::shared_ptr<TDevice> device;
    TTextureRequest request;
    request.width = request.height = kTexture;
    std::shared_ptr<TSurface> texture;
    if (Failed(display->CreateSurface(desc, target)) ||
        Failed(display->CreateDevice(config.devices[0].guid, target, device)) ||
        Failed(CreateFittedTexture(*display, config.devices[0], request, texture))) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> pixels = Pattern(false);
    LoadTexturePixels(*texture, 0, pixels.data(), kTexture, kTexture, kTexture,
                      TPixelRect{0, 0, kTexture, kTexture}, kLoadFilterPoint);
    device->SetTexture(0, texture);
    device->SetRenderState(TRenderState::Lighting, 0);
    device->SetRenderState(TRenderState::CullMode, kCullNone);
    device->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    device->SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha);
    device->SetTextureStageState(0, TStageState::MagFilter, filter);
    device->SetTextureStageState(0, TStageState::MinFilter, filter);
    device->SetTextureStageState(0, TStageState::AlphaOp, kTopModulate);
    device->SetTextureStageState(0, TStageState::AddressU, kAddressClamp);
    device->SetTextureStageState(0, TStageState::AddressV, kAddressClamp);
    const float w = kWidth - 0.5f, h = kHeight - 0.5f;
    const TVertex quad[] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {w, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                            {w, h, 0, 1, 0xFFFFFFFF, 0, 1, 1},
                            {-0.5f, h, 0, 1, 0xFFFFFFFF, 0, 0, 1}};
    TPixmanQuad reference(pixmanFilter);
    benchsupport::AlternateWithPixman(
        state, double(kWidth) * kHeight,
        [&] {
            device->BeginScene();
            device->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, quad, 4, 0);
            device->EndScene();
            benchmark::DoNotOptimize(target->Bits());
        },
        [&] { reference.Draw(); });
}

void PixmanQuad(benchmark::State& state, pixman_filter_t filter)
{
    TPixmanQuad quad(filter);
    for (auto _ : state)
        quad.Draw();
    state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_DevicePoint(benchmark::State& state)
{
    DeviceQuad(state, kFilterPoint, PIXMAN_FILTER_NEAREST);
}
void BM_PixmanPoint(benchmark::State& state)
{
    PixmanQuad(state, PIXMAN_FILTER_NEAREST);
}
void BM_DeviceLinear(benchmark::State& state)
{
    DeviceQuad(state, kFilterLinear, PIXMAN_FILTER_BILINEAR);
}
void BM_PixmanLinear(benchmark::State& state)
{
    PixmanQuad(state, PIXMAN_FILTER_BILINEAR);
}

BENCHMARK(BM_DevicePoint)->Arg(2)->Arg(1)->ArgName("isa")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceLinear)->Arg(2)->Arg(1)->ArgName("isa")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanLinear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
