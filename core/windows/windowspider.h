#pragma once
// Visitors over windows (TWindow::VisitChildren) and the engine's own:
// sizing a window to its children, deleting children, clearing flags down
// a subtree and telling a popped modal window's windows.

#include <cstdint>

class TWindow;

class TWindowSpider {
public:
    virtual ~TWindowSpider() = default;
    // False stops the walk.
    virtual bool Visit(TWindow* window) = 0;
};

// The largest right and bottom edges seen, starting from a given size.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int width, int height) : mWidth(width), mHeight(height) {}
    bool Visit(TWindow* window) override;
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    int mWidth;
    int mHeight;
};

// Unlinks each child from `parent` and hands it to the deferred deletion
// (deleted at once when there is no window manager).
class ChildrenDelete : public TWindowSpider {
public:
    explicit ChildrenDelete(TWindow* parent) : mParent(parent) {}
    bool Visit(TWindow* window) override;

private:
    TWindow* mParent;
};

// SetFlags(flags & mask) on each window, and with `recursive` on its
// subtree.
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(uint32_t mask, bool recursive) : mMask(mask), mRecursive(recursive) {}
    bool Visit(TWindow* window) override;

private:
    uint32_t mMask;
    bool mRecursive;
};

// OnModalPopped on each window, after its own descendants.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Visit(TWindow* window) override;
};
