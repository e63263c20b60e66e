/*
 * Resolves a written position and size per axis into pixels in the parent's coordinates. A
 * position up to kPlainLimit is an offset (negative and unaligned: from the far edge), one above
 * it is measured from kLayoutCenter around the centre, and one from kFarStart from kLayoutMax
 * against the far edge; sizes above kLayoutCenter stretch with the parent. ResolveLayout declines
 * while the parent has no extent or a needed size is 0.
 */
#include "core/windows/windowlayout.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int64_t kPlainLimit = 40000;
constexpr int64_t kFarStart = 106667;

// Script numbers reach here unchecked: the sums are taken wide and the
// results saturated, so no description can overflow.
int Saturate(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t ResolvePos(int64_t pos, int64_t size, int64_t parent, bool alignPresent)
{
    if (pos >= kFarStart)
        return pos - kLayoutMax + parent;
    if (pos > kPlainLimit)
        return pos - kLayoutCenter + (parent / 2 - size / 2);
    // Unaligned negative positions count from the far edge: pos -20 in a 300 parent gives 280.
    if (pos < 0 && !alignPresent)
        return parent + pos;
    return pos;
}

// A size beyond kLayoutCenter: pos and size are both measured from the
// parent's edges.
void Stretch(int64_t& pos, int64_t& size, int64_t parent, bool alignPresent)
{
    if (pos <= kPlainLimit) {
        pos = ResolvePos(pos, size, parent, alignPresent);
        // The size's excess over kLayoutMax is added to the room left between pos and the parent's
        // far edge.
        size = size + parent - pos - kLayoutMax;
        return;
    }
    const int64_t d = pos >= kFarStart ? pos + parent - kLayoutMax : pos - kLayoutCenter;
    // An offset d of 0 or more starts the window at 2d, a negative d starts it at 0, and either
    // way the size loses twice d's magnitude.
    if (d >= 0) {
        size = size + parent - 2 * d - kLayoutMax;
        pos = 2 * d;
    } else {
        size = size + parent + 2 * d - kLayoutMax;
        pos = 0;
    }
}

bool WaitsForParent(int pos, int size, bool hasParent, int parentExtent)
{
    // Any relative value against a parent still 0 wide cannot be resolved yet.
    return hasParent && parentExtent == 0 &&
           (size < 0 || pos < 0 || size > kLayoutCenter || pos > kPlainLimit);
}

bool NeedsSize(int pos, int size)
{
    return size == 0 && (pos > kPlainLimit || pos < 0);
}

} // namespace

TLayoutAxis ResolveLayoutAxis(TLayoutAxis axis, const TLayoutAlign& align, bool hasParent, int parentExtent)
{
    int64_t pos = axis.pos;
    int64_t size = axis.size;
    if (align.present && (pos < kPlainLimit || pos >= kFarStart) && (align.centre || align.far)) {
        // Alignment against no size leaves the axis as written.
        if (size == 0)
            return axis;
        // Centring moves the start back by half the size, far alignment by all of it: pos 100,
        // size 40 centred gives 80.
        pos -= align.centre ? size / 2 : size;
    }
    if (hasParent) {
        const int64_t parent = parentExtent;
        if (size >= 0 && size <= kLayoutCenter) {
            pos = ResolvePos(pos, size, parent, align.present);
        } else if (size > kLayoutCenter) {
            Stretch(pos, size, parent, align.present);
        } else if (-size <= kLayoutCenter) {
            size = -size;
            // The window ends at the resolved position: pos 50, size -30 gives pos 20, size 30.
            pos = ResolvePos(pos, size, parent, align.present) - size;
        } else {
            // A stretch written with a minus: read as the stretch it names
            // rather than swapping position and size; never below 0 wide.
            size = -size;
            Stretch(pos, size, parent, align.present);
            size = std::max<int64_t>(size, 0);
        }
    }
    return TLayoutAxis{Saturate(pos), Saturate(size)};
}

bool ResolveLayout(TLayoutValues& values, int align, bool hasParent, int parentWidth, int parentHeight)
{
    // False leaves values untouched, so the layout can run again later.
    if (WaitsForParent(values.x, values.w, hasParent, parentWidth) ||
        WaitsForParent(values.y, values.h, hasParent, parentHeight) || NeedsSize(values.x, values.w) ||
        NeedsSize(values.y, values.h))
        return false;
    const bool present = align != -1;
    const TLayoutAlign horizontal{present, present && (align & kAlignHCenter) != 0,
                                  present && (align & kAlignHFar) != 0};
    const TLayoutAlign vertical{present, present && (align & kAlignVCenter) != 0,
                                present && (align & kAlignVFar) != 0};
    const TLayoutAxis x = ResolveLayoutAxis({values.x, values.w}, horizontal, hasParent, parentWidth);
    const TLayoutAxis y = ResolveLayoutAxis({values.y, values.h}, vertical, hasParent, parentHeight);
    values = TLayoutValues{x.pos, y.pos, x.size, y.size};
    return true;
}
