/*
 * Holds the installed texture access in one file-level pointer; setting it replaces the pointer
 * and takes no ownership.
 */
#include "core/graphics/textures/textureaccess.h"

namespace {
TTextureAccess* gAccess = nullptr;
}

TTextureAccess* GetTextureAccess()
{
    return gAccess;
}

void SetTextureAccess(TTextureAccess* access)
{
    gAccess = access;
}
