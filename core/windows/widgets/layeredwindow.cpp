/*
 * Keeps the children of TWindow in per-layer lists as well. AddChild files a child only after the
 * base accepts it, RemoveChild takes it out of every layer, and SetCurrentLayer turns visibility
 * over to one layer's children.
 */
#include "core/windows/widgets/layeredwindow.h"

#include "core/windows/windowmanager.h"
#include "core/windows/windowspider.h"

#include <algorithm>

TLayeredWindow::TLayeredWindow(unsigned layers) : mLayers(layers)
{
}

TLayeredWindow::~TLayeredWindow() = default;

TWindow* TLayeredWindow::Identity()
{
    // Its own address serves only as a type tag for GetFactory and IsKindOf; the pointer is no
    // window.
    return reinterpret_cast<TWindow*>(&TLayeredWindow::Identity);
}

bool TLayeredWindow::AddChild(TWindow* child, bool attach)
{
    if (!TWindow::AddChild(child, attach))
        return false;
    // A layer index out of range, other than kAllLayers, files the child nowhere.
    if (mCurrentLayer == kAllLayers) {
        for (std::vector<TWindow*>& layer : mLayers)
            layer.push_back(child);
    } else if (mCurrentLayer >= 0 && size_t(mCurrentLayer) < mLayers.size()) {
        mLayers[size_t(mCurrentLayer)].push_back(child);
    }
    return true;
}

void TLayeredWindow::RemoveChild(TWindow* child)
{
    TWindow::RemoveChild(child);
    for (std::vector<TWindow*>& layer : mLayers) {
        auto it = std::find(layer.begin(), layer.end(), child);
        // Only the first entry goes from each layer, so a child filed twice in one layer stays
        // there once.
        if (it != layer.end())
            layer.erase(it);
    }
}

const std::vector<TWindow*>& TLayeredWindow::GetLayer(int layer) const
{
    static const std::vector<TWindow*> kNone;
    return layer >= 0 && size_t(layer) < mLayers.size() ? mLayers[size_t(layer)] : kNone;
}

void TLayeredWindow::SetCurrentLayer(int layer)
{
    if (layer == mCurrentLayer)
        return;
    mCurrentLayer = layer;
    TWindowClearFlags hide(~uint32_t(kWindowVisible), false);
    VisitChildren(hide);
    for (TWindow* child : GetLayer(layer == kAllLayers ? 0 : layer))
        child->SetFlags(child->GetFlags() | kWindowVisible);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}
