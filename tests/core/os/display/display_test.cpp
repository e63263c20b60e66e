/*
 * Exercises the software display layer end to end: adapter listing and choice by GUID, cooperative
 * levels and mode switches, surface creation with its memory budget and argument checks, flip
 * chains and windowed blits, injected faults, surface loss and restore, device creation and state
 * checks, texture fitting and loading, and mask drawing. The helpers at the top build
 * configurations, open a display at a cooperative level and create surfaces, so each test owns a
 * fresh display through shared_ptr. Most tests use FixedConfig, whose desktop is 1280 x 1024 x 32
 * and whose adapter lists only 640 x 480 and 800 x 600 at 16 and 32 bits. That list is why 24-bit
 * and 1024 x 768 requests fail below. Exclusive mode has one owner per process, so a test must
 * release its display before another display can take it.
 */
#include "displaytestsupport.h"

#include <SDL.h>

#include <functional>

namespace {

using namespace displaytest;

// A GUID given to the added adapter in TwoAdapters. DisplayDevices also passes it as a device GUID
// that no device carries.
const TGuid kSecondGuid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Copies adapter 0 of FixedConfig and turns the copy into a second adapter with its own GUID,
// identifier and one 800 x 600 x 24 mode at 75 Hz. Tests can then tell which adapter a display
// opened from the mode it accepts and the frequency it reports.
TDisplayConfig TwoAdapters()
{
    TDisplayConfig config = FixedConfig();
    // The copy keeps every other field of adapter 0, such as its video memory, so only the fields
    // set below differ.
    TAdapterInfo second = config.adapters[0];
    second.guid = kSecondGuid;
    second.hasGuid = true;
    second.description = "Second screen";
    second.identifier.description = "SiS Mirage 3 Graphics";
    second.identifier.vendorId = 0x1039;
    // The only mode of this adapter. FixedConfig's adapter refuses 24 bits, so a successful switch
    // to this mode proves the second adapter was opened.
    second.modes = {{800, 600, 24, 75}};
    config.adapters.push_back(second);
    return config;
}

// Opens the adapter chosen by a null GUID and sets the cooperative level. Failures are recorded
// with EXPECT rather than ASSERT, so the function returns a null pointer when Create fails.
std::shared_ptr<TDisplay> Open(const TDisplayConfig& config, uint32_t coop)
{
    std::shared_ptr<TDisplay> d;
    EXPECT_EQ(TDisplay::Create(config, nullptr, d), kResultOk);
    if (d) {
        EXPECT_EQ(d->SetCooperativeLevel(7, coop), kResultOk);
    }
    return d;
}

// Creates a surface from size, caps and format only. Tests pass no format for plain colour
// surfaces, and pass width and height 0 for a windowed primary, which then takes the window's
// size.
std::shared_ptr<TSurface> Make(TDisplay& d, uint32_t w, uint32_t h, uint32_t caps, TPixelFormat f = {})
{
    TSurfaceDesc desc;
    desc.width = w;
    desc.height = h;
    desc.caps = caps;
    desc.format = f;
    std::shared_ptr<TSurface> s;
    EXPECT_EQ(d.CreateSurface(desc, s), kResultOk);
    return s;
}

// The 640 x 480 x 32 full-screen primary with one back buffer, 3D-capable,
// on a display in exclusive mode; returns the front buffer.
std::shared_ptr<TSurface> MakeFlipChain(TDisplay& d)
{
    // The mode has to be set before the primary is created, and it needs exclusive mode. The
    // chain's primary takes this 640 x 480 size, because the descriptor below leaves width and
    // height unset.
    EXPECT_EQ(d.SetDisplayMode(640, 480, 32, 0), kResultOk);
    TSurfaceDesc desc;
    // With backBufferCount 1, CreateSurface builds the front buffer plus one back buffer. Callers
    // reach the back buffer through GetAttachedSurface(kCapsBackBuffer).
    desc.caps = kCapsPrimary | kCapsFlip | kCapsComplex | kCaps3dDevice;
    desc.backBufferCount = 1;
    std::shared_ptr<TSurface> front;
    EXPECT_EQ(d.CreateSurface(desc, front), kResultOk);
    return front;
}

TEST(Display, DefaultModesJoinSdlsWithTheUsualSizes)
{
    // Compares width, height and bit depth only; the expected modes pass 0 for the refresh rate,
    // so it must not take part.
    auto has = [](const TDisplayConfig& c, TDisplayMode m) {
        for (const TDisplayMode& x : c.adapters[0].modes)
            if (x.width == m.width && x.height == m.height && x.bitsPerPixel == m.bitsPerPixel)
                return true;
        return false;
    };
    // Built before this test initialises SDL video: exactly one adapter, and the 800 x 600 modes
    // at both depths must be present.
    const TDisplayConfig fixed = MakeDefaultDisplayConfig();
    ASSERT_EQ(fixed.adapters.size(), 1u);
    EXPECT_TRUE(has(fixed, {800, 600, 16, 0}));
    EXPECT_TRUE(has(fixed, {800, 600, 32, 0}));
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // Built while SDL video is up. SDL_Quit runs afterwards, and the desktop queried just before
    // must match what the configuration reports.
    const TDisplayConfig fromSdl = MakeDefaultDisplayConfig();
    SDL_Quit();
    EXPECT_EQ(fromSdl.desktop.width, uint32_t(desktop.w));
    // The desktop's size is offered at 16 and 32 bits, and so is 800 x 600
    // whatever SDL lists.
    EXPECT_TRUE(has(fromSdl, {800, 600, 32, 0}));
    EXPECT_TRUE(has(fromSdl, {uint32_t(desktop.w), uint32_t(desktop.h), 16, 0}));
    EXPECT_TRUE(has(fromSdl, {uint32_t(desktop.w), uint32_t(desktop.h), 32, 0}));
}

TEST(Display, AdaptersAreListedPrimaryFirstAndOpenedByGuid)
{
    const TDisplayConfig config = TwoAdapters();
    const std::vector<TAdapterInfo> adapters = EnumerateAdapters(config);
    ASSERT_EQ(adapters.size(), 2u);
    // The primary adapter comes first and has no GUID, which is why Open passes a null GUID to
    // reach it.
    EXPECT_FALSE(adapters[0].hasGuid);
    EXPECT_TRUE(adapters[1].hasGuid);

    std::shared_ptr<TDisplay> second;
    ASSERT_EQ(TDisplay::Create(config, &kSecondGuid, second), kResultOk);
    EXPECT_EQ(second->GetDeviceIdentifier().description, "SiS Mirage 3 Graphics");
    EXPECT_EQ(second->GetDeviceIdentifier().vendorId, 0x1039u);
    ASSERT_EQ(second->SetCooperativeLevel(7, kCoopFullScreen | kCoopExclusive), kResultOk);
    // This 24-bit mode exists only on the second adapter. The frequency 75 comes from that mode,
    // and 24 bits maps to R8G8B8.
    EXPECT_EQ(second->SetDisplayMode(800, 600, 24, 0), kResultOk);
    EXPECT_EQ(second->GetMonitorFrequency(), 75u);
    EXPECT_EQ(second->GetDisplayFormat(), kFormatR8G8B8);

    // No adapter carries this GUID, so Create returns NotFound and leaves its output null.
    const TGuid unknown{9};
    std::shared_ptr<TDisplay> none;
    EXPECT_EQ(TDisplay::Create(config, &unknown, none), kResultNotFound);
    EXPECT_EQ(none, nullptr);
}

TEST(Display, ModesNeedExclusiveModeAndMustBeListed)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    // A normal cooperative level cannot change the mode, and the mode stays at FixedConfig's
    // 1280-wide desktop.
    EXPECT_EQ(d->SetDisplayMode(800, 600, 32, 0), kResultNoExclusiveMode);
    EXPECT_EQ(d->GetDisplayMode().width, 1280u); // the desktop
    // Full screen without the exclusive flag is an invalid combination.
    EXPECT_EQ(d->SetCooperativeLevel(7, kCoopFullScreen), kResultInvalidParams);
    ASSERT_EQ(d->SetCooperativeLevel(7, kCoopFullScreen | kCoopExclusive), kResultOk);
    // Neither 24-bit nor 1024 x 768 is in FixedConfig's list. 800 x 600 at 16 bits is listed, and
    // its display format is R5G6B5.
    EXPECT_EQ(d->SetDisplayMode(800, 600, 24, 0), kResultUnsupportedMode);
    EXPECT_EQ(d->SetDisplayMode(1024, 768, 32, 0), kResultUnsupportedMode);
    ASSERT_EQ(d->SetDisplayMode(800, 600, 16, 0), kResultOk);
    EXPECT_EQ(d->GetDisplayFormat(), kFormatR5G6B5);

    // One exclusive owner per process.
    std::shared_ptr<TDisplay> other;
    // A second display on the same adapter can be created. Only the exclusive level clashes with
    // the first display.
    ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, other), kResultOk);
    EXPECT_EQ(other->SetCooperativeLevel(8, kCoopFullScreen | kCoopExclusive),
              kResultExclusiveModeAlreadySet);
    // Releasing d gives up exclusive ownership, so the retry succeeds. RestoreDisplayMode then
    // returns to the 1280-wide desktop.
    d.reset();
    EXPECT_EQ(other->SetCooperativeLevel(8, kCoopFullScreen | kCoopExclusive), kResultOk);
    EXPECT_EQ(other->RestoreDisplayMode(), kResultOk);
    EXPECT_EQ(other->GetDisplayMode().width, 1280u);
}

TEST(Display, FullScreenFlipChainExchangesBuffers)
{
    // Filling the back buffer and flipping must swap the two buffers, not copy one into the other.
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopFullScreen | kCoopExclusive);
    std::shared_ptr<TSurface> front = MakeFlipChain(*d);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->GetWidth(), 640u);
    std::shared_ptr<TSurface> back = front->GetAttachedSurface(kCapsBackBuffer);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFormat(), kFormatX8R8G8B8);
    TBltFx fx;
    fx.fillColor = 0x00ABCDEF;
    // Null rectangles fill the whole back buffer. The X8R8G8B8 codec reads the unused top byte
    // back as 0xFF, which turns 0x00ABCDEF into 0xFFABCDEF.
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    ASSERT_EQ(front->Flip(0), kResultOk);
    // Row(100) + 400 is byte 400 of row 100, which is pixel 100 at 4 bytes per pixel.
    EXPECT_EQ(front->Codec().Read(front->Row(100) + 400), 0xFFABCDEFu);
    // The back buffer now holds the front buffer's earlier black content, which proves the buffers
    // were exchanged.
    EXPECT_EQ(back->Codec().Read(back->Row(100) + 400), 0xFF000000u);
    // Only the front buffer of a chain may flip; the back buffer answers InvalidObject.
    EXPECT_EQ(back->Flip(0), kResultInvalidObject);
}

TEST(Display, WindowedPrimaryTakesBlitsInDesktopCoordinates)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    // Window at desktop (100, 50), 64 x 48 in size. A primary created afterwards takes this size,
    // and blit destinations are given in desktop coordinates.
    d->SetWindowRect(100, 50, 64, 48);
    std::shared_ptr<TSurface> front = Make(*d, 0, 0, kCapsPrimary);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->GetWidth(), 64u);
    EXPECT_EQ(front->GetHeight(), 48u);
    TSurfaceDesc flip;
    flip.caps = kCapsPrimary | kCapsFlip;
    flip.backBufferCount = 1;
    std::shared_ptr<TSurface> none;
    // Flip chains still need exclusive mode, even with a window set.
    EXPECT_EQ(d->CreateSurface(flip, none), kResultNoExclusiveMode);

    std::shared_ptr<TSurface> back = Make(*d, 64, 48, kCapsOffscreenPlain | kCaps3dDevice);
    TBltFx fx;
    fx.fillColor = 0x00FF0000;
    back->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx);
    // Exactly the window, 164 - 100 = 64 wide and 98 - 50 = 48 tall, so the blit is 1:1 and
    // reaches window pixel (63, 47).
    const TPixelRect screen{100, 50, 164, 98};
    ASSERT_EQ(front->Blt(&screen, back.get(), nullptr, kBltWait | kBltNoTearing, nullptr), kResultOk);
    EXPECT_EQ(front->Codec().Read(front->Row(47) + 4 * 63), 0xFFFF0000u);
    // Partly outside the window: clipped, the source cut alike.
    fx.fillColor = 0x000000FF;
    back->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx);
    // Shifted by (32, 24), this covers desktop 132..196 x 74..122, and only 132..164 x 74..98 lies
    // inside the window. Window pixel (31, 23) keeps the earlier red, and (32, 24) turns blue.
    const TPixelRect shifted{132, 74, 196, 122};
    ASSERT_EQ(front->Blt(&shifted, back.get(), nullptr, kBltWait, nullptr), kResultOk);
    EXPECT_EQ(front->Codec().Read(front->Row(23) + 4 * 31), 0xFFFF0000u);
    EXPECT_EQ(front->Codec().Read(front->Row(24) + 4 * 32), 0xFF0000FFu);
}

// The software device keeps its surfaces in the process's memory: a game
// with more textures than an old card held must not be told it ran out.
TEST(Display, DefaultBudgetIsTheMachinesMemory)
{
    const TDisplayConfig config = MakeDefaultDisplayConfig();
    ASSERT_FALSE(config.adapters.empty());
    // The default adapter reports the machine's memory as its video memory, which must be at least
    // 256 MiB (256 << 20 bytes).
    EXPECT_EQ(config.adapters[0].videoMemory, SoftwareVideoMemory());
    EXPECT_GE(SoftwareVideoMemory(), 256ull << 20);
    std::shared_ptr<TDisplay> d = Open(config, kCoopNormal);
    std::vector<std::shared_ptr<TSurface>> held;
    // Each texture is 1024 * 1024 * 4 bytes = 4 MiB. All 20 must be created, even though they ask
    // for video memory.
    for (int i = 0; i < 20; ++i) // 80 MiB
        held.push_back(Make(*d, 1024, 1024, kCapsTexture | kCapsVideoMemory, kFormatA8R8G8B8));
    for (const auto& surface : held)
        EXPECT_NE(surface, nullptr);
}

TEST(Display, VideoMemoryBudgetRefusesSurfacesThatDoNotFit)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    // Budget of 1 MiB. Four 256 x 256 A8R8G8B8 textures take 4 * 262144 bytes, exactly 1 MiB,
    // which leaves 0 free.
    d->SetVideoMemoryBudget(1 << 20);
    std::vector<std::shared_ptr<TSurface>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(Make(*d, 256, 256, kCapsTexture, kFormatA8R8G8B8));
    uint64_t total = 0, free = 0;
    d->GetAvailableVideoMemory(total, free);
    EXPECT_EQ(total, 1u << 20);
    EXPECT_EQ(free, 0u);
    TSurfaceDesc desc;
    desc.width = desc.height = 16;
    desc.caps = kCapsTexture;
    desc.format = kFormatA8R8G8B8;
    std::shared_ptr<TSurface> refused;
    // Even 16 * 16 * 4 = 1024 bytes no longer fit. The call is refused and the output stays null.
    EXPECT_EQ(d->CreateSurface(desc, refused), kResultOutOfVideoMemory);
    EXPECT_EQ(refused, nullptr);
    // The system-memory cap puts the same surface outside the video budget, so it is accepted.
    desc.caps |= kCapsSystemMemory;
    EXPECT_EQ(d->CreateSurface(desc, refused), kResultOk);
    // Dropping one texture returns its 262144 bytes: the budget counts only surfaces still held.
    held.pop_back();
    d->GetAvailableVideoMemory(total, free);
    EXPECT_EQ(free, 256u * 256 * 4);
    desc.caps = kCapsTexture | kCapsMipMap;
    desc.width = desc.height = 256;
    // Worked number: the full 256 x 256 chain has nine levels, 4 * (65536 + 16384 + ... + 1) =
    // 349524 bytes, more than the 262144 bytes free.
    desc.mipLevels = 0; // the chain needs a third more than the top level
    EXPECT_EQ(d->CreateSurface(desc, refused), kResultOutOfVideoMemory);
}

TEST(Display, RejectsUnboundedOrInconsistentRequests)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    struct TCase {
        const char* name;
        TSurfaceDesc desc;
        TResult expected;
    } const cases[] = {
        {"zero width", {0, 4, 0, kFormatX8R8G8B8, kCapsOffscreenPlain, 0, 1}, kResultInvalidParams},
        {"huge", {100000, 4, 0, kFormatX8R8G8B8, kCapsOffscreenPlain, 0, 1}, kResultInvalidParams},
        {"z buffer without format", {4, 4, 0, {}, kCapsZBuffer, 0, 1}, kResultInvalidParams},
        {"z buffer in a colour format", {4, 4, 0, kFormatR5G6B5, kCapsZBuffer, 0, 1}, kResultInvalidParams},
        {"texture and z buffer",
         {4, 4, 0, kFormatZ16, kCapsZBuffer | kCapsTexture, 0, 1},
         kResultInvalidParams},
        {"colour surface in a depth format",
         {4, 4, 0, kFormatZ16, kCapsOffscreenPlain, 0, 1},
         kResultInvalidParams},
    };
    // Every case must fail and leave the output null. Zero and 100000 widths are out of range,
    // depth surfaces need a depth format, depth formats serve only depth surfaces, and a surface
    // cannot be both texture and z buffer.
    for (const TCase& c : cases) {
        std::shared_ptr<TSurface> s;
        EXPECT_EQ(d->CreateSurface(c.desc, s), c.expected) << c.name;
        EXPECT_EQ(s, nullptr) << c.name;
    }
}

TEST(DisplayFaults, InjectedCodesFireOnTheNthCallAndWhileAConditionHolds)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    std::shared_ptr<TSurface> s = Make(*d, 8, 8, kCapsOffscreenPlain);
    TLockedRect locked;
    // Counts Lock calls after arming. The first succeeds, the second returns SurfaceLost, and the
    // third succeeds again. A failed Lock leaves nothing to unlock, and CallCount includes the
    // failed call.
    d->Faults().FailOnCall(TDisplayOp::Lock, 2, kResultSurfaceLost);
    EXPECT_EQ(s->Lock(nullptr, locked, 0), kResultOk);
    s->Unlock();
    EXPECT_EQ(s->Lock(nullptr, locked, 0), kResultSurfaceLost);
    EXPECT_EQ(s->Lock(nullptr, locked, 0), kResultOk);
    s->Unlock();
    EXPECT_EQ(d->Faults().CallCount(TDisplayOp::Lock), 3u);

    bool pending = true;
    // The predicate is checked on each call, and the code is returned only while it holds; turning
    // pending off lets the next call through.
    d->Faults().FailWhile(
        TDisplayOp::GetFlipStatus, [&] { return pending; }, kResultWasStillDrawing);
    EXPECT_EQ(s->GetFlipStatus(0), kResultWasStillDrawing);
    EXPECT_EQ(s->GetFlipStatus(0), kResultWasStillDrawing);
    pending = false;
    EXPECT_EQ(s->GetFlipStatus(0), kResultOk);

    // FailAlways keeps failing until ClearAll removes every injected fault.
    d->Faults().FailAlways(TDisplayOp::CreateSurface, kResultOutOfVideoMemory);
    TSurfaceDesc desc;
    desc.width = desc.height = 4;
    desc.caps = kCapsOffscreenPlain;
    std::shared_ptr<TSurface> none;
    EXPECT_EQ(d->CreateSurface(desc, none), kResultOutOfVideoMemory);
    d->Faults().ClearAll();
    EXPECT_EQ(d->CreateSurface(desc, none), kResultOk);
}

TEST(DisplayFaults, EveryInjectableOperationAnswersTheChosenCode)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    std::shared_ptr<TSurface> s = Make(*d, 8, 8, kCapsOffscreenPlain | kCaps3dDevice);
    std::shared_ptr<TSurface> other = Make(*d, 8, 8, kCapsOffscreenPlain);
    std::shared_ptr<TDevice> device;
    // One device on s serves every case below. It needs s's 3D-device caps.
    ASSERT_EQ(d->CreateDevice(d->EnumerateDevices()[0].guid, s, device), kResultOk);
    const std::vector<TTlVertex> quad = Quad(0, 0, 4, 4);
    const uint16_t indices[] = {0, 1, 2};
    TLockedRect locked;
    TSurfaceDesc desc;
    desc.width = desc.height = 4;
    desc.caps = kCapsOffscreenPlain;
    std::shared_ptr<TSurface> made;
    TTextureRequest request;
    request.width = request.height = 4;
    // A 4 x 4 block of zero pixels for the LoadTexture case.
    const uint32_t pixels[16] = {};
    struct TCase {
        TDisplayOp op;
        TResult code;
        std::function<TResult()> call;
    } const cases[] = {
        {TDisplayOp::CreateSurface, kResultOutOfVideoMemory, [&] { return d->CreateSurface(desc, made); }},
        {TDisplayOp::Lock, kResultSurfaceLost, [&] { return s->Lock(nullptr, locked, 0); }},
        {TDisplayOp::Blt, kResultSurfaceLost,
         [&] { return s->Blt(nullptr, other.get(), nullptr, 0, nullptr); }},
        {TDisplayOp::BltFast, kResultOutOfVideoMemory,
         [&] { return s->BltFast(0, 0, other.get(), nullptr, 0); }},
        {TDisplayOp::GetBltStatus, kResultWasStillDrawing, [&] { return s->GetBltStatus(0); }},
        {TDisplayOp::RestoreSurface, kResultWrongMode, [&] { return s->Restore(); }},
        {TDisplayOp::RestoreAllSurfaces, kResultWrongMode, [&] { return d->RestoreAllSurfaces(); }},
        {TDisplayOp::TestCooperativeLevel, kResultWrongMode, [&] { return d->TestCooperativeLevel(); }},
        {TDisplayOp::SetCooperativeLevel, kResultExclusiveModeAlreadySet,
         [&] { return d->SetCooperativeLevel(7, kCoopNormal); }},
        {TDisplayOp::CreateDevice, kResultNoPaletteAttached,
         [&] {
             std::shared_ptr<TDevice> none;
             return d->CreateDevice(d->EnumerateDevices()[0].guid, s, none);
         }},
        {TDisplayOp::BeginScene, kResultSurfaceLost, [&] { return device->BeginScene(); }},
        {TDisplayOp::Clear, kResultSurfaceLost,
         [&] { return device->Clear(0, nullptr, kClearTarget, 0, 1); }},
        {TDisplayOp::SetViewport, kResultInvalidParams,
         [&] {
             return device->SetViewport(TViewport{0, 0, 8, 8, 0, 1});
         }},
        {TDisplayOp::SetTexture, kResultOutOfVideoMemory, [&] { return device->SetTexture(0, nullptr); }},
        {TDisplayOp::CreateTexture, kResultOutOfVideoMemory,
         [&] { return CreateFittedTexture(*d, d->EnumerateDevices()[0], request, made); }},
        {TDisplayOp::LoadTexture, kResultSurfaceLost,
         [&] {
             return LoadTexturePixels(*s, 0, pixels, 4, 4, 4, TPixelRect{0, 0, 4, 4}, kLoadFilterPoint);
         }},
        {TDisplayOp::DrawIndexedPrimitive, kResultOutOfVideoMemory,
         [&] {
             return device->DrawIndexedPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex,
                                                 quad.data(), 4, indices, 3, 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.op));
        // Call 1 is the next call after arming. CreateSurface has already run several times
        // through Make and still fails here, which shows the count starts at arming.
        d->Faults().FailOnCall(c.op, 1, c.code);
        EXPECT_EQ(c.call(), c.code);
        // The same call run again must not return the code, so every fault fires only once.
        EXPECT_NE(c.call(), c.code) << "fires once";
        // A second Lock or BeginScene that succeeded is undone, so the next case starts with the
        // surface unlocked and no scene open.
        if (s->IsLocked())
            s->Unlock();
        if (device->IsInScene())
            device->EndScene();
    }
}

TEST(DisplayFaults, LostSurfacesRefuseUntilRestored)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopFullScreen | kCoopExclusive);
    std::shared_ptr<TSurface> front = MakeFlipChain(*d);
    ASSERT_NE(front, nullptr);
    std::shared_ptr<TSurface> back = front->GetAttachedSurface(kCapsBackBuffer);
    std::shared_ptr<TSurface> system = Make(*d, 8, 8, kCapsOffscreenPlain | kCapsSystemMemory);
    std::shared_ptr<TDevice> device;
    // The device renders into the chain's back buffer, so losing the chain also blocks its scenes.
    ASSERT_EQ(d->CreateDevice(d->EnumerateDevices()[0].guid, back, device), kResultOk);

    // Video-memory surfaces are lost and the system-memory one is not. The display also drops
    // exclusive mode, so testing the level and restoring surfaces both answer NoExclusiveMode.
    d->LoseSurfaces();
    TLockedRect locked;
    EXPECT_EQ(front->IsLost(), kResultSurfaceLost);
    EXPECT_EQ(back->Lock(nullptr, locked, 0), kResultSurfaceLost);
    EXPECT_EQ(front->Flip(0), kResultSurfaceLost);
    EXPECT_EQ(device->BeginScene(), kResultSurfaceLost);
    EXPECT_EQ(system->IsLost(), kResultOk);
    EXPECT_EQ(d->TestCooperativeLevel(), kResultNoExclusiveMode);
    EXPECT_EQ(d->RestoreAllSurfaces(), kResultNoExclusiveMode);

    // Exclusive mode is taken again, after which RestoreAllSurfaces brings back the front and back
    // buffers and the device can begin a scene.
    ASSERT_EQ(d->SetCooperativeLevel(7, kCoopFullScreen | kCoopExclusive), kResultOk);
    EXPECT_EQ(d->TestCooperativeLevel(), kResultOk);
    ASSERT_EQ(d->RestoreAllSurfaces(), kResultOk);
    EXPECT_EQ(front->IsLost(), kResultOk);
    EXPECT_EQ(back->IsLost(), kResultOk);
    EXPECT_EQ(device->BeginScene(), kResultOk);
    d->Faults().FailOnCall(TDisplayOp::EndScene, 1, kResultSceneEndFailed);
    // A failed EndScene still closes the scene: IsInScene is false, so the caller must not call it
    // again.
    EXPECT_EQ(device->EndScene(), kResultSceneEndFailed);
    EXPECT_FALSE(device->IsInScene());

    // A single surface restores on its own.
    d->LoseSurfaces();
    // Restore on a surface that was never lost still succeeds.
    EXPECT_EQ(system->Restore(), kResultOk);
    // Restoring the front buffer also restores its attached back buffer.
    EXPECT_EQ(front->Restore(), kResultOk);
    EXPECT_EQ(back->IsLost(), kResultOk);
}

TEST(DisplayFaults, DesktopModeChangeUnderAWindowIsTheWrongMode)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    std::shared_ptr<TSurface> front = Make(*d, 0, 0, kCapsPrimary);
    // Changing the desktop under a windowed display makes TestCooperativeLevel and
    // RestoreAllSurfaces answer WrongMode and loses the primary. The display format then follows
    // the new 16-bit desktop as R5G6B5.
    d->ChangeDesktopMode(TDisplayMode{1024, 768, 16, 60});
    EXPECT_EQ(d->TestCooperativeLevel(), kResultWrongMode);
    EXPECT_EQ(d->RestoreAllSurfaces(), kResultWrongMode);
    EXPECT_EQ(front->IsLost(), kResultSurfaceLost);
    EXPECT_EQ(d->GetDisplayFormat(), kFormatR5G6B5);
}

TEST(DisplayDevices, EnumeratesCapsAndChecksItsTarget)
{
    TDisplayConfig config = FixedConfig();
    // Device caps come from the configuration, so the edits made here must show up in
    // EnumerateDevices.
    config.devices[0].maxTextureWidth = 512;
    config.devices[0].textureCaps |= kTexCapsSquareOnly;
    std::shared_ptr<TDisplay> d = Open(config, kCoopNormal);
    const std::vector<TDeviceCaps> devices = d->EnumerateDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].devCaps & kDevCapsHwRasterization);
    EXPECT_EQ(devices[0].maxTextureWidth, 512u);
    EXPECT_EQ(d->EnumerateZBufferFormats(devices[0].guid).front(), kFormatZ16);
    // An unknown device GUID lists no z-buffer formats.
    EXPECT_TRUE(d->EnumerateZBufferFormats(kSecondGuid).empty());

    std::shared_ptr<TDevice> device;
    std::shared_ptr<TSurface> system =
        Make(*d, 8, 8, kCapsOffscreenPlain | kCaps3dDevice | kCapsSystemMemory);
    // Each call breaks one rule for the render target: it must be in video memory, it needs the
    // 3D-device cap, and the device GUID must be known.
    EXPECT_EQ(d->CreateDevice(devices[0].guid, system, device), kResultSurfaceNotInVideoMemory);
    std::shared_ptr<TSurface> flat = Make(*d, 8, 8, kCapsOffscreenPlain);
    EXPECT_EQ(d->CreateDevice(devices[0].guid, flat, device), kResultInvalidParams);
    std::shared_ptr<TSurface> target = Make(*d, 8, 8, kCapsOffscreenPlain | kCaps3dDevice);
    EXPECT_EQ(d->CreateDevice(kSecondGuid, target, device), kResultNotFound);
    ASSERT_EQ(d->CreateDevice(devices[0].guid, target, device), kResultOk);

    // The rejected value 99 leaves SrcBlend at its previous value, One.
    EXPECT_EQ(device->SetRenderState(TRenderState::SrcBlend, 99), kResultInvalidParams);
    EXPECT_EQ(device->GetRenderState(TRenderState::SrcBlend), uint32_t(kBlendOne));
    // Stage 1 is refused, ColorArg1 value 0x40 is refused, and a surface without texture caps
    // cannot be bound as a texture.
    EXPECT_EQ(device->SetTextureStageState(1, TStageState::ColorOp, kTopModulate), kResultInvalidParams);
    EXPECT_EQ(device->SetTextureStageState(0, TStageState::ColorArg1, 0x40), kResultInvalidParams);
    EXPECT_EQ(device->SetTexture(0, flat), kResultInvalidParams);

    const std::vector<TTlVertex> quad = Quad(0, 0, 8, 8);
    // Index 4 points past the quad's four vertices.
    const uint16_t badIndices[] = {0, 1, 4};
    // Drawing outside a scene gives NotInScene, and a second BeginScene gives InScene.
    EXPECT_EQ(device->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, quad.data(), 4, 0),
              kResultSceneNotInScene);
    ASSERT_EQ(device->BeginScene(), kResultOk);
    EXPECT_EQ(device->BeginScene(), kResultSceneInScene);
    EXPECT_EQ(device->DrawIndexedPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex, quad.data(),
                                           4, badIndices, 3, 0),
              kResultInvalidParams);
    EXPECT_EQ(device->DrawPrimitive(kPrimPointList, TVertexKind::TransformedLitVertex, quad.data(), 4, 0),
              kResultInvalidPrimitiveType);
    d->Faults().FailOnCall(TDisplayOp::DrawPrimitive, 1, kResultOutOfVideoMemory);
    EXPECT_EQ(device->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, quad.data(), 4, 0),
              kResultOutOfVideoMemory);
    EXPECT_EQ(device->EndScene(), kResultOk);
    // None of the refused or failed draws reached the target. All 8 * 8 pixels still read as black
    // with the unused byte reported as 0xFF.
    EXPECT_EQ(ReadSurfacePixels(*target), std::vector<uint32_t>(64, 0xFF000000));
}

// One row of the fitting table: the device's limits (textureCaps, maxSide), the texture formats
// the display lists, the request, and the values CreateFittedTexture must write back into that
// request.
struct TFitCase {
    const char* name;
    uint32_t textureCaps, maxSide;
    std::vector<TPixelFormat> listed;
    uint32_t width, height;
    TPixelFormat format;
    uint32_t mipLevels;
    uint32_t expectWidth, expectHeight;
    TPixelFormat expectFormat;
    uint32_t expectLevels;
};

TEST(DisplayTextures, RequestsAreFittedToTheDevice)
{
    const std::vector<TPixelFormat> all = MakeDefaultDisplayConfig().textureFormats;
    // Worked cases: powers of two round 300 x 100 up to 512 x 128. Square-only takes the larger
    // side for both, giving 512 x 512. A 256 cap turns 1000 x 20 into 256 x 32. A missing A4R4G4B4
    // falls back to A8R8G8B8, and a missing X8R8G8B8 falls back to R5G6B5. A full chain for 64 x
    // 16 counts the larger side's 64, 32, 16, 8, 4, 2 and 1, which is 7 levels.
    const TFitCase cases[] = {
        {"powers of two", kTexCapsPow2, 2048, all, 300, 100, kFormatA8R8G8B8, 1, 512, 128, kFormatA8R8G8B8,
         1},
        {"square only", kTexCapsPow2 | kTexCapsSquareOnly, 2048, all, 300, 100, kFormatR5G6B5, 1, 512, 512,
         kFormatR5G6B5, 1},
        {"any size", 0, 2048, all, 300, 100, kFormatX8R8G8B8, 1, 300, 100, kFormatX8R8G8B8, 1},
        {"capped", kTexCapsPow2, 256, all, 1000, 20, kFormatA8R8G8B8, 1, 256, 32, kFormatA8R8G8B8, 1},
        {"16-bit alpha missing",
         kTexCapsPow2,
         2048,
         {kFormatA8R8G8B8, kFormatR5G6B5},
         64,
         64,
         kFormatA4R4G4B4,
         1,
         64,
         64,
         kFormatA8R8G8B8,
         1},
        {"32-bit missing",
         kTexCapsPow2,
         2048,
         {kFormatR5G6B5, kFormatA4R4G4B4},
         64,
         64,
         kFormatX8R8G8B8,
         1,
         64,
         64,
         kFormatR5G6B5,
         1},
        {"full chain", kTexCapsPow2, 2048, all, 64, 16, kFormatA8R8G8B8, 0, 64, 16, kFormatA8R8G8B8, 7},
    };
    for (const TFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDisplayConfig config = FixedConfig();
        config.textureFormats = c.listed;
        std::shared_ptr<TDisplay> d = Open(config, kCoopNormal);
        // Only the device caps passed here limit the fit. The display's configuration supplies
        // just the listed texture formats.
        TDeviceCaps caps = config.devices[0];
        caps.textureCaps = c.textureCaps;
        caps.maxTextureWidth = caps.maxTextureHeight = c.maxSide;
        TTextureRequest request;
        request.width = c.width;
        request.height = c.height;
        request.format = c.format;
        request.mipLevels = c.mipLevels;
        std::shared_ptr<TSurface> texture;
        ASSERT_EQ(CreateFittedTexture(*d, caps, request, texture), kResultOk);
        EXPECT_EQ(request.width, c.expectWidth);
        EXPECT_EQ(request.height, c.expectHeight);
        EXPECT_EQ(request.format, c.expectFormat);
        EXPECT_EQ(request.mipLevels, c.expectLevels);
        EXPECT_EQ(texture->GetWidth(), c.expectWidth);
    }
}

TEST(DisplayTextures, LoadingFillsOneLevelOrRebuildsTheChain)
{
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    TTextureRequest request;
    request.width = 4;
    request.height = 2;
    // mipLevels 0 asks for the full chain. For 4 x 2 that is three levels: 4 x 2, 2 x 1 and 1 x 1.
    request.mipLevels = 0;
    std::shared_ptr<TSurface> texture;
    ASSERT_EQ(CreateFittedTexture(*d, d->EnumerateDevices()[0], request, texture), kResultOk);
    const std::vector<uint32_t> image = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0,
                                         0x00000000, 0x00404040, 0x00808080, 0x00C0C0C0};
    const TPixelRect all{0, 0, 4, 2};
    // Level -1 loads the top level and rebuilds every lower level from it. With linear filtering,
    // the first 2 x 2 block averages alpha (FF + FF + 0 + 0) / 4, rounded to 0x80, and colour (0 +
    // 40 + 0 + 40) / 4 = 0x20. Level 2 averages 0x20 and 0xA0 to 0x60.
    ASSERT_EQ(LoadTexturePixels(*texture, -1, image.data(), 4, 4, 2, all, kLoadFilterLinear), kResultOk);
    EXPECT_EQ(ReadSurfacePixels(*texture), image);
    std::shared_ptr<TSurface> level1 = texture->GetAttachedSurface(kCapsMipMap);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(ReadSurfacePixels(*level1), (std::vector<uint32_t>{0x80202020, 0x80A0A0A0}));
    std::shared_ptr<TSurface> level2 = level1->GetAttachedSurface(kCapsMipMap);
    ASSERT_NE(level2, nullptr);
    EXPECT_EQ(ReadSurfacePixels(*level2), (std::vector<uint32_t>{0x80606060}));

    // Only level 1, point-scaled from a 2 x 2 corner of the image.
    const TPixelRect corner{2, 0, 4, 2};
    // Only level 1 changes: 2 x 2 source pixels land in a 2 x 1 level, and the values read back
    // are row 1 of the corner.
    ASSERT_EQ(LoadTexturePixels(*texture, 1, image.data(), 4, 4, 2, corner, kLoadFilterPoint), kResultOk);
    EXPECT_EQ(ReadSurfacePixels(*level1), (std::vector<uint32_t>{0x00808080, 0x00C0C0C0}));

    // A rectangle inside a wider image, rows `pitch` apart, at the chain's
    // own size: every level is built from the rectangle alone.
    const std::vector<uint32_t> wide = {
        0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444, 0xFF555555, 0xFF666666,
        0xFF777777, 0x01000001, 0x02000002, 0x03000003, 0x04000004, 0xFF888888,
        0xFF999999, 0x05000005, 0x06000006, 0x07000007, 0x08000008, 0xFFAAAAAA,
    };
    const TPixelRect inner{1, 1, 5, 3};
    // The rows are 6 pixels apart and the rectangle covers columns 1..4 of rows 1 and 2. Only the
    // eight small values land, and the 0xFF border pixels around them must not appear.
    ASSERT_EQ(LoadTexturePixels(*texture, -1, wide.data(), 6, 6, 3, inner, kLoadFilterPoint), kResultOk);
    EXPECT_EQ(ReadSurfacePixels(*texture),
              (std::vector<uint32_t>{0x01000001, 0x02000002, 0x03000003, 0x04000004, 0x05000005, 0x06000006,
                                     0x07000007, 0x08000008}));
    // Point filtering keeps columns 0 and 2 of the rectangle's first row in level 1, and its first
    // pixel in level 2.
    EXPECT_EQ(ReadSurfacePixels(*level1), (std::vector<uint32_t>{0x01000001, 0x03000003}));
    EXPECT_EQ(ReadSurfacePixels(*level2), (std::vector<uint32_t>{0x01000001}));

    // A right edge of 5 lies outside a 4-wide image, and level 3 does not exist in a three-level
    // chain; both are refused.
    const TPixelRect outside{0, 0, 5, 2};
    EXPECT_EQ(LoadTexturePixels(*texture, 0, image.data(), 4, 4, 2, outside, kLoadFilterPoint),
              kResultInvalidParams);
    EXPECT_EQ(LoadTexturePixels(*texture, 3, image.data(), 4, 4, 2, all, kLoadFilterPoint),
              kResultInvalidParams);
}

} // namespace

namespace {

// A mask blended four pixels at a time must leave every byte, the unused
// byte of an X8R8G8B8 target too, as the same pixels drawn one by one as
// runs do: whatever the blend, the alpha test, the cells (empty, fully
// covered, past the colours) and the clipping at the target's edges.
TEST(DisplayDevices, MasksLeaveEveryByteAsOnePixelRunsDo)
{
    struct TState {
        const char* name;
        bool blend, alphaTest;
    };
    const TState states[] = {{"blended", true, false}, {"blended, alpha test", true, true}, {"unblended", false, false}};
    std::shared_ptr<TDisplay> d = Open(FixedConfig(), kCoopNormal);
    // Cell value v selects colours[v - 1]. colourCount is 6, so cells holding 7 point past the
    // mask's colours and must draw nothing, as 0 does.
    const uint32_t colours[] = {0x00102030, 0x40FF8000, 0x80336699, 0xC0FFFFFF, 0xFF204080, 0x11000000, 0xFFEEDDCC};
    const uint32_t colourCount = 6; // the last is past the mask's colours
    uint32_t seed = 12345;
    // A fixed linear congruential sequence, so the cells are the same on every run.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Cells: empty, runs of the opaque colour, and mixed, over odd and
    // narrow widths.
    std::vector<uint8_t> cells(45 * 11);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = i % 45 < 12 ? 0 : i % 45 < 20 ? 5 : uint8_t(next() % (colourCount + 2));
    // The target is 53 x 15. The mask at (-5, -3) is clipped on the left and top, and the 44-wide
    // mask at (20, 6) reaches x 64 and y 17, so it is clipped on the right and bottom. The 44
    // width reads the 45-wide cells with a one-cell shift per row.
    const TColourMask masks[] = {{3, 2, 45, 11, cells.data(), colours, colourCount},
                                 {-5, -3, 45, 11, cells.data(), colours, colourCount},
                                 {20, 6, 44, 11, cells.data(), colours, colourCount},
                                 // Small glyphs' widths, one and two groups of four.
                                 {40, 1, 8, 11, cells.data(), colours, colourCount},
                                 {46, 3, 4, 11, cells.data() + 24, colours, colourCount}};
    // X8R8G8B8 checks that the unused byte ends up as the runs leave it; A8R8G8B8 checks the
    // written alpha.
    for (const TPixelFormat format : {kFormatX8R8G8B8, kFormatA8R8G8B8})
        for (const TState& s : states) {
            SCOPED_TRACE(s.name);
            std::shared_ptr<TSurface> targets[2];
            std::shared_ptr<TDevice> devices[2];
            for (int k = 0; k < 2; ++k) {
                // A width of 53 is not a multiple of four, so groups of four pixels meet the right
                // edge.
                targets[k] = Make(*d, 53, 15, kCapsOffscreenPlain | kCaps3dDevice, format);
                ASSERT_TRUE(targets[k]);
                ASSERT_EQ(d->CreateDevice(d->EnumerateDevices()[0].guid, targets[k], devices[k]), kResultOk);
                // Both targets get the same pseudo-random bytes, the unused byte included, so they
                // start identical and blending reads varied destinations.
                uint32_t ground = 7;
                for (uint32_t y = 0; y < 15; ++y)
                    for (uint32_t x = 0; x < 53 * 4; ++x)
                        targets[k]->Row(y)[x] = uint8_t((ground = ground * 69069u + 1) >> 24);
                TDevice& dev = *devices[k];
                EXPECT_EQ(dev.SetRenderState(TRenderState::AlphaBlendEnable, s.blend), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::AlphaTestEnable, s.alphaTest), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::AlphaFunc, kCmpGreater), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::AlphaRef, 0x50), kResultOk);
                // The state text is drawn in: no depth, the diffuse alpha.
                EXPECT_EQ(dev.SetRenderState(TRenderState::ZEnable, 0), kResultOk);
                EXPECT_EQ(dev.SetRenderState(TRenderState::ZWriteEnable, 0), kResultOk);
                EXPECT_EQ(dev.SetTextureStageState(0, TStageState::AlphaOp, kTopModulate), kResultOk);
                ASSERT_EQ(dev.BeginScene(), kResultOk);
            }
            // The range from Row(0) to Row(15) covers all 15 rows; it is taken after BeginScene
            // and before any drawing.
            const std::vector<uint8_t> before(targets[0]->Row(0), targets[0]->Row(15));
            EXPECT_EQ(devices[0]->DrawMasks(masks, std::size(masks)), kResultOk);
            // The reference: each cell with 1 <= v <= colourCount becomes a one-pixel run [x, x +
            // 1) on its row. Runs that fall off the target are left for DrawRuns to clip.
            std::vector<TColourRun> runs;
            for (const TColourMask& m : masks)
                for (int32_t y = 0; y < m.height; ++y)
                    for (int32_t x = 0; x < m.width; ++x)
                        if (const uint8_t v = m.cells[size_t(y * m.width + x)]; v != 0 && v <= m.colourCount)
                            runs.push_back(TColourRun{m.x + x, m.x + x + 1, m.y + y, m.colours[v - 1]});
            EXPECT_EQ(devices[1]->DrawRuns(runs.data(), runs.size()), kResultOk);
            const std::vector<uint8_t> masked(targets[0]->Row(0), targets[0]->Row(15));
            const std::vector<uint8_t> byRuns(targets[1]->Row(0), targets[1]->Row(15));
            // The masks must change something, or the equality below would prove nothing.
            EXPECT_NE(masked, before);
            EXPECT_EQ(masked, byRuns);
            for (const std::shared_ptr<TDevice>& dev : devices)
                EXPECT_EQ(dev->EndScene(), kResultOk);
        }
}

} // namespace
