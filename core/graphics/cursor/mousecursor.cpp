/*
 * Draws a software mouse pointer over the renderer's front or back buffer, and can show a busy
 * image as a system cursor instead. Each image is turned once into rows of visible-pixel runs,
 * premultiplied for the display format. Each draw saves the screen under the new place into one of
 * two background surfaces, blends the runs onto a copy in a third, puts the old background back
 * and copies the result out. Places arrive through atomics, and a poll from another thread draws
 * only if it gets the context's mouse mutex within 5 ms. Window invalidation is deferred through a
 * redraw flag that the non-poll paths apply. One installed instance per renderer context serves as
 * that context's cursor overlay, and an after-restore task rebuilds images and surfaces.
 */
#include "core/graphics/cursor/mousecursor.h"

#include "core/graphics/display/dxerror.h"
#include "core/graphics/textures/rawpixels.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/texture.h"
#include "core/os/system/clock.h"
#include "core/os/window/cursor.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/settings.h"
#include "core/platform/task.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

// Module label passed to LogDxError together with the line of each failed call.
constexpr const char* kModule = "directx";
// Shortest gap, in os::TimeGetTime milliseconds, between two draws started by polls; explicit
// places are not held back by it.
constexpr uint32_t kPollInterval = 16;
// How long a poll waits for the mouse mutex before giving up and answering the last published
// place.
constexpr auto kPollMutexWait = std::chrono::milliseconds(5);

} // namespace

// The after-restore task that applies the pointer images again.
class TMouseTextureListener : public TTask {
public:
    // Holds a plain back-pointer; this task's destructor and the cursor's destructor each clear
    // the other's pointer, so whichever goes first leaves no dangling link.
    explicit TMouseTextureListener(TMouseCursor* cursor) : mCursor(cursor) {}
    ~TMouseTextureListener() override
    {
        if (mCursor)
            mCursor->mCursorListener = nullptr;
    }
    bool DoTask() override
    {
        // Reports false once the cursor is gone; otherwise it reapplies both images and reports
        // true.
        if (!mCursor)
            return false;
        mCursor->RestoreMouseImage();
        return true;
    }
    TMouseCursor* mCursor;
};

namespace {

// The single installed pointer, owned here and registered by raw pointer as the renderer context's
// cursor overlay.
std::unique_ptr<TMouseCursor> gInstalled;

os::TMainWindow* MainWindow()
{
    TPlatform* platform = TPlatform::GetInstance();
    // Null while the platform or its implementation is missing, so every caller checks.
    return platform && platform->GetImpl() ? platform->GetImpl()->GetMainWindow() : nullptr;
}

} // namespace

// Returns the pointer for the current renderer's context and creates and registers it on first
// use; null without a renderer.
TMouseCursor* InstallMouseCursor()
{
    TRenderer* renderer = GetRenderer();
    if (!renderer)
        return nullptr;
    // A pointer made for an earlier renderer's context is dropped, not used.
    if (gInstalled && &gInstalled->GetContext() != &renderer->GetContext())
        gInstalled.reset();
    if (!gInstalled) {
        gInstalled = std::make_unique<TMouseCursor>(renderer->GetContext());
        renderer->GetContext().SetCursorOverlay(gInstalled.get());
    }
    return gInstalled.get();
}

void RemoveMouseCursor()
{
    // Unregisters the overlay before destroying, so the context keeps no pointer to a freed
    // cursor.
    if (gInstalled)
        if (TRenderer* renderer = GetRenderer())
            renderer->GetContext().SetCursorOverlay(nullptr);
    gInstalled.reset();
}

TMouseCursor::TMouseCursor(TDXContext& context) : mContext(context)
{
}

TMouseCursor::~TMouseCursor()
{
    // Unlinks the restore task so its DoTask becomes a no-op, and takes a system cursor made here
    // off the main window.
    if (mCursorListener)
        static_cast<TMouseTextureListener*>(mCursorListener)->mCursor = nullptr;
    if (mHardwareCursor)
        if (os::TMainWindow* window = MainWindow())
            window->SetCursor(nullptr);
}

// ---- pixels and runs ----

TMouseCursor::TEntry TMouseCursor::ConvertCursorPixel(const os::TPixelFormat& format, int alpha, int red,
                                                      int green, int blue)
{
    // Inverse alpha is 255 - alpha for every format; colour parts stay zero for formats other than
    // 15, 16, 24 or 32 bits.
    TEntry entry{0, 0, 0, uint16_t(255 - alpha)};
    if (format.bitCount == 15 || format.bitCount == 16) {
        // Each channel is premultiplied and cut to the mask's width, then moved to the mask's
        // place: with red mask 0xF800 (5 bits), alpha 255 and red 255, 65025 >> 11 = 31, shifted
        // up to 0xF800.
        auto place = [&](int c, uint32_t mask) {
            const int bits = __builtin_popcount(mask);
            const uint32_t v = uint32_t(alpha * c) >> (16 - bits);
            return uint16_t((v << LowestBit(mask)) & mask);
        };
        entry.red = place(red, format.redMask);
        entry.green = place(green, format.greenMask);
        entry.blue = place(blue, format.blueMask);
    } else if (format.bitCount == 24 || format.bitCount == 32) {
        // The full 16-bit product is kept; CompositeRuns adds it to the scaled background and
        // divides by 256, so alpha 255 and red 200 give 51000, written as 199.
        entry.red = uint16_t(alpha * red);
        entry.green = uint16_t(alpha * green);
        entry.blue = uint16_t(alpha * blue);
    }
    return entry;
}

// Reads 4 bytes per pixel in B, G, R, A order, with the pitch counted in pixels; returns false
// only without a texture or when it cannot be locked, leaving runs empty.
bool TMouseCursor::BuildRuns(const std::shared_ptr<TTexture>& texture, bool busy,
                             const os::TPixelFormat& format, std::vector<TRun>& runs)
{
    runs.clear();
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return false;
    // Capped at 0xffff because run coordinates are stored as uint16_t.
    const int width = std::min(texture->GetWidth(), 0xffff);
    const int height = std::min(texture->GetHeight(), 0xffff);
    for (int y = 0; y < height; ++y) {
        // A run never spans rows: each row starts with no open run, and every hidden pixel closes
        // the current one.
        TRun* open = nullptr;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 4;
            // The busy image hides fully transparent pixels; the normal image hides a colour key
            // (red and blue above 247, green 0) and is drawn fully opaque.
            const bool visible = busy ? p[3] != 0 : !(p[2] > 247 && p[1] == 0 && p[0] > 247);
            if (!visible) {
                open = nullptr;
                continue;
            }
            if (!open) {
                runs.push_back(TRun{uint16_t(x), uint16_t(y), {}});
                open = &runs.back();
            }
            open->pixels.push_back(ConvertCursorPixel(format, busy ? p[3] : 255, p[2], p[1], p[0]));
        }
    }
    texture->Unlock();
    return true;
}

void TMouseCursor::CompositeRuns(const std::vector<TRun>& runs, const os::TPixelFormat& format, uint8_t* bits,
                                 int32_t pitch)
{
    // Formats other than 15, 16, 24 or 32 bits leave the surface untouched.
    const uint32_t bytes = format.BytesPerPixel();
    const bool sixteen = format.bitCount == 15 || format.bitCount == 16;
    if (!sixteen && format.bitCount != 24 && format.bitCount != 32)
        return;
    for (const TRun& run : runs) {
        // Runs are written at their own offsets from bits, so bits must cover a surface at least
        // as large as the image.
        uint8_t* p = bits + size_t(run.y) * size_t(pitch) + size_t(run.x) * bytes;
        for (const TEntry& e : run.pixels) {
            // With inverse 0 to 255 and a division by 256, an opaque pixel is just the run's
            // premultiplied colour.
            const uint32_t inverse = e.inverseAlpha & 0xff;
            if (sixteen) {
                const uint32_t d = ReadRaw(p, 2);
                auto mix = [&](uint32_t mask, uint32_t entry) {
                    // Per channel: the background bits scaled by inverse / 256, plus the entry
                    // already in mask position, masked again so spill into the next channel is
                    // dropped.
                    return ((((d & mask) * inverse) >> 8) + entry) & mask;
                };
                WriteRaw(p, 2,
                         mix(format.redMask, e.red) | mix(format.greenMask, e.green) |
                             mix(format.blueMask, e.blue));
            } else {
                // Little-endian B, G, R bytes; a fourth byte stays as it is.
                p[0] = uint8_t((p[0] * inverse + e.blue) >> 8);
                p[1] = uint8_t((p[1] * inverse + e.green) >> 8);
                p[2] = uint8_t((p[2] * inverse + e.red) >> 8);
            }
            p += bytes;
        }
    }
}

// ---- surfaces ----

void TMouseCursor::ReleaseCursorSurfaces()
{
    // Resets every slot; the draw path checks slots 0 and 1 for null before use.
    for (auto& surface : mCursorSurfaces)
        surface.reset();
}

bool TMouseCursor::CreateCursorSurfaces()
{
    ReleaseCursorSurfaces();
    // Success with mCursorDisabled set means no surfaces and no software pointer.
    if (mCursorDisabled)
        return true;
    const std::shared_ptr<os::TDisplay>& display = mContext.GetDirectDraw();
    if (!display || mCursorWidth <= 0 || mCursorHeight <= 0)
        return false;
    os::TSurfaceDesc desc;
    desc.width = uint32_t(mCursorWidth);
    desc.height = uint32_t(mCursorHeight);
    desc.format = display->GetDisplayFormat();
    desc.caps = os::kCapsOffscreenPlain;
    // One offscreen surface per slot, all of cursor size in the display format: slots 0 and 1 take
    // turns as saved backgrounds, slot 2 is the blending scratch.
    for (auto& surface : mCursorSurfaces) {
        os::TResult r = display->CreateSurface(desc, surface);
        // A shortage of video memory evicts managed textures and retries once; a second shortage
        // disables the software pointer and reports success, so PrepareSurfaces does not retry.
        if (r == os::kResultOutOfVideoMemory) {
            display->EvictManagedTextures();
            r = display->CreateSurface(desc, surface);
            if (r == os::kResultOutOfVideoMemory) {
                ReleaseCursorSurfaces();
                mCursorDisabled = true;
                mCursorSurfacesFailed = false;
                return true;
            }
        }
        // Any other failure releases what was made and sets mCursorSurfacesFailed, which makes
        // PrepareSurfaces reapply the images.
        if (os::Failed(r)) {
            LogDxError(r, kModule, __LINE__);
            ReleaseCursorSurfaces();
            mCursorSurfacesFailed = true;
            return false;
        }
    }
    mCursorSurfacesFailed = false;
    return true;
}

// ---- positions and rectangles ----

void TMouseCursor::SetPointerPosition(int x, int y)
{
    // Atomic stores, so any thread may report the place; ReadMousePosition reads it under the
    // mouse mutex.
    mPointerX.store(x);
    mPointerY.store(y);
}

void TMouseCursor::ReadMousePosition()
{
    const int x = mPointerX.load();
    const int y = mPointerY.load();
    // The stored place is in scaled pixels and is divided back, with 1 used for a scale that is
    // not positive: at scale 1.5, 301 becomes 200.
    const float scale = mScale > 0 ? mScale : 1.0f;
    mMousePos = TPoint{int(float(x) / scale), int(float(y) / scale)};
}

TRect TMouseCursor::FrontBounds() const
{
    return TRect(0, 0, mScreenWidth, mScreenHeight);
}

TRect TMouseCursor::BackBounds()
{
    // The window manager's root size scaled and rounded, e.g. 800 at 1.5 gives 1200; without a
    // window manager or with an empty size the front bounds are used.
    int width = 0, height = 0;
    TRendererHost& host = GetRendererHost();
    if (host.HasWindowManager())
        host.GetRootSize(width, height);
    if (width <= 0 || height <= 0)
        return FrontBounds();
    return TRect(0, 0, int(std::floor(float(width) * mScale + 0.5f)),
                 int(std::floor(float(height) * mScale + 0.5f)));
}

bool TMouseCursor::ComputeCursorRects(const TPoint& p, const TRect& b, os::TPixelRect& d,
                                      os::TPixelRect& s) const
{
    // Rounds to nearest, so 200 at scale 1.5 lands on 300.
    const int sx = int(std::floor(float(p.x) * mScale + 0.5f));
    const int sy = int(std::floor(float(p.y) * mScale + 0.5f));
    // The offset is the negated hot spot, so the image's hot spot falls on the place.
    d.left = b.left + sx + mHotSpotOffset.x;
    d.top = b.top + sy + mHotSpotOffset.y;
    d.right = d.left + mCursorWidth;
    d.bottom = d.top + mCursorHeight;
    s = os::TPixelRect{0, 0, mCursorWidth, mCursorHeight};
    // Clipping shrinks the source by the same amounts: a 32-pixel image whose destination starts
    // at x = -5 gets a destination from 0 and a source from 5. False when nothing lies inside b.
    const os::TPixelRect clipped = d.Intersect(ToPixels(b));
    if (clipped.IsEmpty())
        return false;
    s.left += clipped.left - d.left;
    s.top += clipped.top - d.top;
    s.right -= d.right - clipped.right;
    s.bottom -= d.bottom - clipped.bottom;
    d = clipped;
    return true;
}

std::shared_ptr<os::TSurface> TMouseCursor::Target() const
{
    // The buffer the last saved background was taken from.
    return mDrawnToBackBuffer ? mContext.GetBackBuffer() : mContext.GetFrontBuffer();
}

os::TResult TMouseCursor::CopyTo(os::TSurface& to, const os::TPixelRect& dst, os::TSurface& from,
                                 const os::TPixelRect& src)
{
    os::TPixelRect d = dst;
    // A windowed primary takes its destination in desktop pixels.
    if ((to.GetDesc().caps & os::kCapsPrimary) && !(to.GetDesc().caps & os::kCapsFlip) && mWindowed) {
        d.left += mScreenOrigin.x;
        d.right += mScreenOrigin.x;
        d.top += mScreenOrigin.y;
        d.bottom += mScreenOrigin.y;
    }
    return to.Blt(&d, &from, &src, os::kBltWait, nullptr);
}

void TMouseCursor::RequestRedraw()
{
    mRedrawPending.store(true);
}

void TMouseCursor::ApplyPendingRedraw()
{
    // exchange reads and clears the flag in one step, so racing callers act on a request only
    // once.
    if (!mRedrawPending.exchange(false))
        return;
    TRendererHost& host = GetRendererHost();
    if (host.HasWindowManager())
        host.InvalidateWindows();
}

bool TMouseCursor::FlipDone()
{
    // Windowed is always done; in full screen the display must be cooperative and the back
    // buffer's flip finished before the front buffer is drawn on.
    if (mWindowed)
        return true;
    const std::shared_ptr<os::TDisplay>& display = mContext.GetDirectDraw();
    const std::shared_ptr<os::TSurface>& back = mContext.GetBackBuffer();
    return display && back && os::Succeeded(display->TestCooperativeLevel()) &&
           back->GetFlipStatus(0) == os::kResultOk;
}

bool TMouseCursor::ShouldDrawCursor(bool explicitPosition)
{
    // Until an explicit place arrives, polls draw nothing.
    if (!mMousePosKnown) {
        if (!explicitPosition)
            return false;
        ReadMousePosition();
        mMousePosKnown = true;
    }
    if (!explicitPosition && os::TimeGetTime() - mLastDrawTime < kPollInterval)
        return false;
    const int desktopX = mScreenOrigin.x + mMousePos.x;
    const int desktopY = mScreenOrigin.y + mMousePos.y;
    // Only a pointer lying wholly on the desktop is drawn; otherwise, or when disabled, windows
    // are invalidated to repaint instead.
    if (!mCursorDisabled && desktopX >= 0 && desktopY >= 0 &&
        desktopX + mCursorWidth <= mContext.GetDesktopWidth() &&
        desktopY + mCursorHeight <= mContext.GetDesktopHeight()) {
        // Composited desktops: a move event draws only in full screen; the
        // poll follows within 16 ms.
        if (!explicitPosition)
            return true;
        return !mWindowed && !HasPqOption();
    }
    RequestRedraw();
    return false;
}

// ---- drawing ----

TPoint TMouseCursor::DrawMouseCursor(int x, int y, bool intoBackBuffer)
{
    // A poll is x == -1 drawn to the front buffer; it may run off the main thread and waits at
    // most kPollMutexWait.
    const bool poll = x == -1 && !intoBackBuffer;
    std::unique_lock<os::TTimedMutex> lock(mContext.GetMouseMutex(), std::defer_lock);
    if (poll) {
        // A long frame holds the mutex: skip this poll, answer the last place.
        if (!lock.try_lock_for(kPollMutexWait))
            return TPoint{mPublishedX.load(), mPublishedY.load()};
    } else {
        lock.lock();
        // Only the non-poll path applies a pending redraw, which keeps window invalidation out of
        // polls.
        ApplyPendingRedraw();
    }
    const TPoint result = DrawLocked(x, y, intoBackBuffer, poll);
    // The published place is what a poll answers when it cannot lock.
    mPublishedX.store(result.x);
    mPublishedY.store(result.y);
    return result;
}

TPoint TMouseCursor::DrawLocked(int x, int y, bool intoBackBuffer, bool poll)
{
    // Each early return keeps the saved background as it is; with mCursorWidth 0 the arguments
    // come back, so a poll answers -1.
    if (!mCursorVisible)
        return mMousePos;
    if (HardwareCursorShown()) {
        ReadMousePosition();
        return mMousePos;
    }
    if (mCursorSurfacesLost)
        return mMousePos;
    TRect bounds = FrontBounds();
    if (!intoBackBuffer && !ShouldDrawCursor(x != -1))
        return mMousePos;
    if (mCursorWidth == 0)
        return TPoint{x, y};

    if (x == -1)
        ReadMousePosition();
    else
        mMousePos = TPoint{x, y};
    if (!intoBackBuffer && mMousePosKnown && !FlipDone())
        return mMousePos;
    if (!mCursorSurfaces[0] || !mCursorSurfaces[1])
        return mMousePos;
    if (intoBackBuffer)
        mBackgroundSaved = false;
    const std::shared_ptr<os::TSurface> target =
        intoBackBuffer ? mContext.GetBackBuffer() : mContext.GetFrontBuffer();
    if (!target)
        return mMousePos;
    // Same place with a saved background: the pointer already shows.
    if (!intoBackBuffer && mMousePos.x == mLastDrawnPos.x && mMousePos.y == mLastDrawnPos.y &&
        mBackgroundSaved && mMousePosKnown)
        return mMousePos;
    const int sx = int(std::floor(float(mMousePos.x) * mScale + 0.5f));
    const int sy = int(std::floor(float(mMousePos.y) * mScale + 0.5f));
    // A windowed pointer outside the window erases itself and is not drawn.
    if (mWindowed &&
        (sx < 0 || sy < 0 || sx >= bounds.right - bounds.left || sy >= bounds.bottom - bounds.top)) {
        EraseLocked(!poll);
        ReadMousePosition();
        return mMousePos;
    }
    if (intoBackBuffer)
        bounds = BackBounds();

    const bool ok = mCursorSurfaces[0] && mCursorSurfaces[1] && !mCursorDisabled;
    // fresh is the slot not holding the last saved background; the two swap after each draw.
    const int fresh = 1 - mBackgroundIndex;
    os::TPixelRect d1, s1;
    const bool shown = ok && ComputeCursorRects(mMousePos, bounds, d1, s1);
    if (shown) {
        // The screen under the new place is saved before the old pointer is erased, so where both
        // overlap it holds the old pointer, fixed below.
        const os::TResult r = mCursorSurfaces[fresh]->Blt(&s1, target.get(), &d1, os::kBltWait, nullptr);
        if (r == os::kResultSurfaceLost) {
            mCursorSurfacesLost = true;
            mBackgroundSaved = false;
            return mMousePos;
        }
        if (os::Failed(r))
            LogDxError(r, kModule, __LINE__);
    }
    os::TPixelRect d0, s0;
    const bool oldVisible = mBackgroundSaved && ComputeCursorRects(mLastDrawnPos, bounds, d0, s0);
    mDrawnToBackBuffer = intoBackBuffer;
    if (shown) {
        // Where the old pointer still covers the screen, the new background
        // comes from the old one.
        if (oldVisible) {
            const os::TPixelRect overlap = d1.Intersect(d0);
            if (!overlap.IsEmpty()) {
                const os::TPixelRect from{s0.left + overlap.left - d0.left, s0.top + overlap.top - d0.top,
                                          s0.left + overlap.right - d0.left,
                                          s0.top + overlap.bottom - d0.top};
                const os::TPixelRect to{s1.left + overlap.left - d1.left, s1.top + overlap.top - d1.top,
                                        s1.left + overlap.right - d1.left, s1.top + overlap.bottom - d1.top};
                mCursorSurfaces[fresh]->Blt(&to, mCursorSurfaces[mBackgroundIndex].get(), &from, os::kBltWait,
                                            nullptr);
            }
        }
        // Slot 2 receives a copy of the new background and takes the blended runs, so both saved
        // backgrounds stay untouched.
        os::TSurface& scratch = *mCursorSurfaces[2];
        scratch.Blt(nullptr, mCursorSurfaces[fresh].get(), nullptr, os::kBltWait, nullptr);
        os::TLockedRect locked;
        const os::TResult r = scratch.Lock(nullptr, locked, 0);
        if (os::Succeeded(r)) {
            CompositeRuns(mBusyActive ? mBusyRuns : mCursorRuns, scratch.GetFormat(), locked.bits,
                          locked.pitch);
            scratch.Unlock();
        } else {
            LogDxError(r, kModule, __LINE__);
        }
        // Erasing comes after the new background was saved and before the blended image goes out,
        // so the old background never covers the new pointer where they overlap.
        if (!RestoreCursorBackground(bounds)) {
            RequestRedraw();
            if (!poll)
                ApplyPendingRedraw();
            return mMousePos;
        }
        const os::TResult copied = CopyTo(*target, d1, scratch, s1);
        if (os::Failed(copied))
            LogDxError(copied, kModule, __LINE__);
    }
    mLastDrawnPos = mMousePos;
    mBackgroundIndex = fresh;
    // The next draw restores this background only if the pointer was actually drawn.
    mBackgroundSaved = ok && shown;
    mLastDrawTime = os::TimeGetTime();
    return mMousePos;
}

bool TMouseCursor::Poll()
{
    // False when the answered x is -1, as when the image has no size or the place was forgotten.
    return DrawMouseCursor(-1, -1, false).x != -1;
}

bool TMouseCursor::RestoreCursorBackground(const TRect& bounds)
{
    // True also when there is nothing to put back; false only without a target or on a lost
    // surface, which marks the surfaces lost for PrepareSurfaces.
    if (mCursorWidth == 0)
        return true;
    const std::shared_ptr<os::TSurface> target = Target();
    if (!target)
        return false;
    os::TPixelRect d0, s0;
    if (!mBackgroundSaved || !ComputeCursorRects(mLastDrawnPos, bounds, d0, s0))
        return true;
    const os::TResult r = CopyTo(*target, d0, *mCursorSurfaces[mBackgroundIndex], s0);
    if (r == os::kResultSurfaceLost) {
        mCursorSurfacesLost = true;
        mBackgroundSaved = false;
        return false;
    }
    if (os::Failed(r))
        LogDxError(r, kModule, __LINE__);
    return true;
}

void TMouseCursor::EraseMouseCursor()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    EraseLocked(true);
}

void TMouseCursor::EraseLocked(bool onMainThread)
{
    // Back bounds ask the renderer host, so they are used only on the main thread; other erasures
    // use the front bounds.
    RestoreCursorBackground(mDrawnToBackBuffer && onMainThread ? BackBounds() : FrontBounds());
    mBackgroundSaved = false;
    // With no known place only the saved background is dropped; otherwise the place is forgotten,
    // so polls wait for an explicit place again.
    if (!mMousePosKnown)
        return;
    ResetFields();
    RequestRedraw();
    if (onMainThread) {
        UpdateScreenRect();
        ApplyPendingRedraw();
    }
}

void TMouseCursor::EraseFromBackBuffer()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    // Nothing happens for an empty image or a pointer wholly outside the back bounds.
    if (mCursorWidth == 0)
        return;
    const TRect bounds = BackBounds();
    os::TPixelRect d, s;
    if (ComputeCursorRects(mMousePos, bounds, d, s)) {
        RestoreCursorBackground(bounds);
        mBackgroundSaved = false;
    }
}

void TMouseCursor::ResetMouseState()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    ResetFields();
    UpdateScreenRect();
}

void TMouseCursor::ResetFields()
{
    // With the place at (-1, -1) and slot 0 chosen, the next draw starts with no background to
    // restore.
    mMousePos = mLastDrawnPos = TPoint{-1, -1};
    mMousePosKnown = false;
    mBackgroundSaved = false;
    mBackgroundIndex = 0;
}

void TMouseCursor::UpdateScreenRect()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    ApplyPendingRedraw();
    const TPoint origin = mContext.GetScreenOrigin();
    const std::shared_ptr<os::TSurface>& back = mContext.GetBackBuffer();
    const int width = back ? int(back->GetWidth()) : 0;
    const int height = back ? int(back->GetHeight()) : 0;
    TRendererHost& host = GetRendererHost();
    // The host's scale applies only when hosted; otherwise 1.
    mScale = host.IsHosted() ? host.GetDisplayScale() : 1.0f;
    mWindowed = mContext.GetDisplay().IsWindowed();
    // A changed origin or buffer size drops the saved background, which belongs to the old layout,
    // and rereads the place.
    if (origin.x != mScreenOrigin.x || origin.y != mScreenOrigin.y || width != mScreenWidth ||
        height != mScreenHeight) {
        mScreenOrigin = origin;
        mScreenWidth = width;
        mScreenHeight = height;
        mBackgroundSaved = false;
        ReadMousePosition();
    }
}

TPoint TMouseCursor::GetMousePosition()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    ReadMousePosition();
    return mMousePos;
}

// ---- images ----

bool TMouseCursor::SetMouseImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool busy)
{
    // Needs a device. Calls below lock the mouse mutex again while it is held, so they rely on the
    // holding thread being let back in.
    if (!mContext.GetDevice())
        return false;
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    EraseMouseCursor();
    // With the activex setting at "1", a busy image becomes a system cursor and no runs are built.
    if (busy && GetConfig("activex", "") == "1")
        return SetHardwareCursor(texture, hotX, hotY);
    // A redraw follows only if a pointer was already showing: for a busy image when one was active
    // or a normal image exists, for a normal image only while no busy image is active.
    const bool redraw = busy ? (mBusyActive || mCursorImage) : (mCursorImage && !mBusyActive);
    const os::TPixelFormat format = mContext.GetDirectDraw()->GetDisplayFormat();
    std::vector<TRun>& runs = busy ? mBusyRuns : mCursorRuns;
    if (busy) {
        mBusyImage = texture;
        mBusyHotSpot = TPoint{hotX, hotY};
    } else {
        mCursorImage = texture;
    }
    runs.clear();
    // A texture that cannot be locked marks the surfaces lost and failed, so PrepareSurfaces tries
    // the images again.
    if (texture && !BuildRuns(texture, busy, format, runs)) {
        mCursorSurfacesLost = true;
        mCursorSurfacesFailed = true;
    }
    if (busy)
        mBusyActive = texture != nullptr;

    // Size, hot spot and surfaces are cleared, then set again only from the image being set when
    // it is the one that shows.
    mCursorWidth = mCursorHeight = 0;
    if (mCursorImage) {
        // The restore task is registered once, on the first image, and stays for the cursor's
        // life.
        if (!mCursorListener) {
            if (TPlatform* platform = TPlatform::GetInstance()) {
                mCursorListener = new TMouseTextureListener(this);
                platform->AddTextureListener(mCursorListener);
            }
        }
        if (mBusyActive == busy) {
            mHotSpotOffset = TPoint{-hotX, -hotY};
            texture->GetPaddedSize(mCursorWidth, mCursorHeight);
            if (!CreateCursorSurfaces()) {
                mCursorSurfacesLost = true;
                mCursorSurfacesFailed = true;
                return false;
            }
            UpdateScreenRect();
            if (redraw) {
                // Forgetting the place before rereading it makes the draw below start without
                // restoring a stale background.
                ResetMouseState();
                ReadMousePosition();
                DrawMouseCursor(mMousePos.x, mMousePos.y, false);
            }
        }
    }
    return true;
}

void TMouseCursor::RestoreMouseImage()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    // A second call while one runs is logged and dropped.
    if (mRestoring) {
        LogMessage("Second concurrent call to RestoreMouseImage");
        return;
    }
    // While the window manager is suspended only the saved background is dropped.
    if (GetRendererHost().IsWindowManagerSuspended()) {
        mBackgroundSaved = false;
        return;
    }
    mRestoring = true;
    // Cleared before reapplying so the draws in SetMouseImage are not cut short; a failure there
    // sets it again.
    mCursorSurfacesLost = false;
    if (mCursorImage)
        SetMouseImage(mCursorImage, -mHotSpotOffset.x, -mHotSpotOffset.y, false);
    if (mBusyImage) {
        // A local copy holds the busy texture for the call, which assigns mBusyImage from its
        // argument.
        const std::shared_ptr<TTexture> busy = mBusyImage;
        // A shown system cursor keeps its image, and no software busy image is rebuilt.
        if (HardwareCursorShown())
            mCursorSurfacesLost = false;
        else
            SetMouseImage(busy, mBusyHotSpot.x, mBusyHotSpot.y, true);
    }
    mRestoring = false;
}

bool TMouseCursor::SetHardwareCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY)
{
    constexpr int kSide = 32;
    mBusyImage = texture;
    mBusyHotSpot = TPoint{hotX, hotY};
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return false;
    // 32 × 32 pixels read from the image; outside it, transparent.
    std::vector<uint8_t> square(kSide * kSide * 4, 0);
    // Row length is capped by the image width, the pitch and 32; here and in the copy the pitch
    // counts 4-byte pixels.
    const int width = std::min(kSide, std::min(texture->GetWidth(), pitch));
    const int height = std::min(kSide, texture->GetHeight());
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + size_t(y) * size_t(pitch) * 4, size_t(width) * 4,
                    square.data() + size_t(y) * kSide * 4);
    texture->Unlock();
    // Built from the 32 × 32 square at 4 bytes per pixel with the given hot spot; null means
    // failure.
    mHardwareCursor = os::TCursor::FromPixels(square.data(), kSide, kSide, kSide * 4, hotX, hotY);
    if (!mHardwareCursor)
        return false;
    ApplyHardwareCursor(true);
    return true;
}

bool TMouseCursor::ApplyHardwareCursor(bool shown)
{
    os::TMainWindow* window = MainWindow();
    // Always reports true; without a main window nothing changes.
    if (!window)
        return true;
    // The system cursor shows only when asked and HardwareCursorShown holds; otherwise the system
    // pointer is hidden.
    if (shown && HardwareCursorShown()) {
        window->SetCursor(mHardwareCursor.get());
        window->ShowCursor(true);
    } else {
        window->ShowCursor(false);
    }
    return true;
}

void TMouseCursor::ShowCursor(bool shown)
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    ApplyHardwareCursor(shown);
    // While a system cursor shows, the software pointer's visibility is left alone.
    if (shown == mCursorVisible || HardwareCursorShown())
        return;
    mCursorVisible = shown;
    // Showing draws into the back buffer rather than onto the screen.
    if (shown)
        DrawMouseCursor(-1, -1, true);
    else
        EraseMouseCursor();
}

// ---- present ----

bool TMouseCursor::PrepareSurfaces()
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    ApplyPendingRedraw();
    // Lost or failed surfaces are rebuilt by reapplying the images; false means they are still
    // lost.
    if (mCursorSurfacesLost || mCursorSurfacesFailed)
        RestoreMouseImage();
    return !mCursorSurfacesLost;
}

void TMouseCursor::DrawInto(os::TSurface&)
{
    // Draws into the context's back buffer; the surface argument is unused.
    DrawMouseCursor(-1, -1, true);
}

void TMouseCursor::RestoreBackground(os::TSurface&)
{
    std::lock_guard<os::TTimedMutex> lock(mContext.GetMouseMutex());
    // Marking the pointer as drawn to the back buffer makes Target, and so the restore, use it;
    // afterwards the background counts as saved and drawing points back at the front.
    mDrawnToBackBuffer = true;
    EraseFromBackBuffer();
    mBackgroundSaved = true;
    mDrawnToBackBuffer = false;
}
