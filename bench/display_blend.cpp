// Full-screen 800 x 600 textured, alpha-blended quads through the software
// display device, point and linear filtered, side by side with the same
// composite done by pixman (OVER of a scaled 256 x 256 A8R8G8B8 image onto an
// X8R8G8B8 screen). Reports megapixels per second. pixman works on
// premultiplied pixels and the device on straight alpha; the work per pixel
// is the same: fetch and filter a texel, weigh it by alpha, blend. The
// device's benchmarks also run pixman's composite alternately and print
// the ratio of the times.
//
// Both sides must draw the same picture: before timing, each draws the quad
// once on the same ground and every pixel's colour is compared (the X byte
// left out). The texture's alpha changes along x only and its colour along
// y only, alpha in steps of 17 and colour in steps of 15, so that
// - straight and premultiplied texels blend alike (colour times alpha is a
//   multiple of 255, as in bench_display_sprites);
// - filtering straight texels and weighing by alpha gives what filtering
//   premultiplied ones does: within the 2 x 2 texels a pixel filters,
//   colour and alpha vary along different axes, so the filtered product is
//   the product of the filtered values;
// and no texel is clear or opaque, so every pixel blends (neither side
// takes its shortcut for clear or opaque runs). Pixel centres sample the
// texture at (x + 0.5) 256 / 800 texels across, 1/25 of a texel apart and
// some right on texel edges, where the device (float set-up, then 16.16)
// and pixman (16.16 throughout) may round to different texels; both sides
// shift the texture by half that gap (and down by half of 1/75), so that
// every sample stands clear of an edge (without the shift 8 rows of 800
// differ). Point sampling then gives equal bytes. Bilinear filtering
// cannot: the device weighs with 8 bits and truncates each of its two
// steps, pixman weighs premultiplied texels with 7 bits once, so most
// channels differ by a level, a few by 2; kLinearTolerance allows 3. A
// picture that is not the same costs far more: filtering straight alpha
// across a sharp change of alpha (255 to 0) up to 62 levels, a texel from
// the wrong neighbour up to 14, the screen not cleared to pixman's ground
// 60. frame_diff is the largest difference found.
//
// After the run, MPix/s and speed_vs_pixman of every benchmark are printed
// as the median over the repetitions (5 unless --benchmark_repetitions says
// otherwise) with their range.

#include "bench/framecheck.h"
#include "bench/pixmanratio.h"
#include "core/os/display/display.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/texturemaker.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace os;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTexture = 256;
constexpr uint32_t kGround = 0xFF203040;
// Texels the samples are moved left and up by (see the top of the file).
constexpr double kShiftU = 1.0 / 50;
constexpr double kShiftV = 1.0 / 150;
constexpr int kPointTolerance = 0;
constexpr int kLinearTolerance = 3;

// 0 up to `top` and back down, a step for each n.
uint32_t Triangle(int n, int top)
{
    return uint32_t(std::abs(n % (2 * top) - top));
}

std::vector<uint32_t> Pattern(bool premultiplied)
{
    std::vector<uint32_t> p(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            // Alpha 17 to 238, colour 0 to 255 (see the top of the file).
            const uint32_t a = 17 * (1 + Triangle(x, 13));
            uint32_t r = 15 * Triangle(y, 17), g = 15 * Triangle(y + 6, 17), b = 15 * Triangle(y + 12, 17);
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

pixman_fixed_t Fixed(double d)
{
    return pixman_fixed_t(std::lround(d * 65536));
}

// The pattern scaled over the screen by pixman.
class TPixmanQuad {
public:
    explicit TPixmanQuad(pixman_filter_t filter)
        : mPixels(Pattern(true)), mScreen(size_t(kWidth) * kHeight, kGround)
    {
        mSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture, mPixels.data(), kTexture * 4);
        mDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mScreen.data(), kWidth * 4);
        const pixman_transform_t scale = {{{Fixed(double(kTexture) / kWidth), 0, Fixed(-kShiftU)},
                                           {0, Fixed(double(kTexture) / kHeight), Fixed(-kShiftV)},
                                           {0, 0, pixman_fixed_1}}};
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
    const uint32_t* Pixels() const { return mScreen.data(); }

private:
    std::vector<uint32_t> mPixels;
    std::vector<uint32_t> mScreen;
    pixman_image_t* mSrc = nullptr;
    pixman_image_t* mDst = nullptr;
};

// The pattern over the screen through the device: a pre-transformed quad
// from pixel edge to pixel edge.
class TDeviceQuad {
public:
    bool Open(uint32_t filter)
    {
        TDisplayConfig config = MakeDefaultDisplayConfig();
        TSurfaceDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.format = kFormatX8R8G8B8;
        desc.caps = kCapsOffscreenPlain | kCaps3dDevice;
        TTextureRequest request;
        request.width = request.height = kTexture;
        std::shared_ptr<TSurface> texture;
        if (Failed(TDisplay::Create(config, nullptr, mDisplay)) ||
            Failed(mDisplay->SetCooperativeLevel(1, kCoopNormal)) ||
            Failed(mDisplay->CreateSurface(desc, mTarget)) ||
            Failed(mDisplay->CreateDevice(config.devices[0].guid, mTarget, mDevice)) ||
            Failed(CreateFittedTexture(*mDisplay, config.devices[0], request, texture)))
            return false;
        const std::vector<uint32_t> pixels = Pattern(false);
        if (Failed(LoadTexturePixels(*texture, 0, pixels.data(), kTexture, kTexture, kTexture,
                                     TPixelRect{0, 0, kTexture, kTexture}, kLoadFilterPoint)))
            return false;
        TDevice& d = *mDevice;
        d.SetTexture(0, texture);
        d.SetRenderState(TRenderState::Lighting, 0);
        d.SetRenderState(TRenderState::CullMode, kCullNone);
        d.SetRenderState(TRenderState::AlphaBlendEnable, 1);
        d.SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetTextureStageState(0, TStageState::MagFilter, filter);
        d.SetTextureStageState(0, TStageState::MinFilter, filter);
        d.SetTextureStageState(0, TStageState::AlphaOp, kTopModulate);
        d.SetTextureStageState(0, TStageState::AddressU, kAddressClamp);
        d.SetTextureStageState(0, TStageState::AddressV, kAddressClamp);
        d.Clear(0, nullptr, kClearTarget, kGround, 1.0f);
        return true;
    }

    void Draw()
    {
        const float w = kWidth - 0.5f, h = kHeight - 0.5f;
        const float u0 = float(-kShiftU / kTexture), v0 = float(-kShiftV / kTexture);
        const TVertex quad[] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, u0, v0},
                                {w, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1 + u0, v0},
                                {w, h, 0, 1, 0xFFFFFFFF, 0, 1 + u0, 1 + v0},
                                {-0.5f, h, 0, 1, 0xFFFFFFFF, 0, u0, 1 + v0}};
        mDevice->BeginScene();
        mDevice->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, quad, 4, 0);
        mDevice->EndScene();
        benchmark::DoNotOptimize(mTarget->Bits());
    }
    const TSurface& Target() const { return *mTarget; }

private:
    std::shared_ptr<TDisplay> mDisplay;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TDevice> mDevice;
};

// The device against pixman, checked once (each a `tolerance` levels
// apart at most), then timed alternately. The argument caps the
// instruction set: 2 AVX2 (where present), 1 SSE2.
void DeviceQuad(benchmark::State& state, uint32_t filter, pixman_filter_t pixmanFilter, int tolerance)
{
    LimitSpanIsa(TSpanIsa(state.range(0)));
    TDeviceQuad device;
    if (!device.Open(filter)) {
        state.SkipWithError("no device");
        return;
    }
    TPixmanQuad reference(pixmanFilter);
    device.Draw();
    reference.Draw();
    const benchsupport::TFrameCheck check =
        benchsupport::CompareFrames(device.Target(), reference.Pixels(), tolerance);
    if (!check.failure.empty()) {
        state.SkipWithError(check.failure.c_str());
        return;
    }
    benchsupport::AlternateWithPixman(
        state, double(kWidth) * kHeight, [&] { device.Draw(); }, [&] { reference.Draw(); });
    state.counters["frame_diff"] = check.largest;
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
    DeviceQuad(state, kFilterPoint, PIXMAN_FILTER_NEAREST, kPointTolerance);
}
void BM_PixmanPoint(benchmark::State& state)
{
    PixmanQuad(state, PIXMAN_FILTER_NEAREST);
}
void BM_DeviceLinear(benchmark::State& state)
{
    DeviceQuad(state, kFilterLinear, PIXMAN_FILTER_BILINEAR, kLinearTolerance);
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

int main(int argc, char** argv)
{
    return benchsupport::RunAgainstPixman(argc, argv);
}
