/*
 * Keeps the program's single vector drawer in a function-local static. It exists only between
 * CreateVecDraw and DestroyVecDraw, and GetVecDraw lends the raw pointer meanwhile.
 */
#include "core/graphics/fonts/vecdrawowner.h"

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/platform/platformservices.h"

#include <memory>

namespace {

std::unique_ptr<TQzMiniVecDraw>& Drawer()
{
    static std::unique_ptr<TQzMiniVecDraw> drawer;
    return drawer;
}

} // namespace

TQzMiniVecDraw* GetVecDraw()
{
    return Drawer().get();
}

void CreateVecDraw()
{
    // A second call keeps the existing drawer and does not calibrate it again.
    if (Drawer())
        return;
    Drawer() = std::make_unique<TQzMiniVecDraw>();
    Drawer()->Calibrate();
}

void DestroyVecDraw()
{
    Drawer().reset();
}

void InstallFontServices(TPlatformServices& services)
{
    services.createVectorDrawer = &CreateVecDraw;
    services.destroyVectorDrawer = &DestroyVecDraw;
    services.clearFontCache = &ClearFontCache;
}
