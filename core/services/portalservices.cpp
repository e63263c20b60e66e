/*
 * Installs the portal build's services in order: the service table entries, then the movie host
 * and the cross-sell window.
 */
#include "core/services/portalservices.h"

#include "core/services/movie/flashhost.h"
#include "core/services/portal/portal.h"
#include "core/services/xsell/xsellwindow.h"

void InstallPortalServices(TPlatformServices& services)
{
    SetPortalServices(services);
    InstallFlashMovies();
    InstallXSellWindow();
}
