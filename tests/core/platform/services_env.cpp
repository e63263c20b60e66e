// Every platform these tests make gets the program's own window manager,
// sound manager and portal modes, as the game installs them.

#include "core/platform/platformservices.h"
#include "core/services/portal/portal.h"
#include "core/sound/soundmanager.h"
#include "core/windows/windowmanager.h"

#include <gtest/gtest.h>

namespace {

class TServicesEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        TPlatformServices services;
        services.makeWindowManager = &MakeWindowManager;
        services.makeSoundManager = &MakeSoundManager;
        SetPortalServices(services);
        SetPlatformServices(services);
    }
    void TearDown() override { SetPlatformServices(TPlatformServices()); }
};

testing::Environment* const gServices = testing::AddGlobalTestEnvironment(new TServicesEnvironment);

} // namespace
