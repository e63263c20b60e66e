#include "core/sound/soundmanager.h"

#include "core/platform/platform.h"

TSoundManager::TSoundManager() = default;
TSoundManager::~TSoundManager() = default;

std::unique_ptr<TSoundService> MakeSoundManager()
{
    return std::make_unique<TSoundManager>();
}

TSoundManager* GetSoundManager()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? dynamic_cast<TSoundManager*>(platform->GetSoundService()) : nullptr;
}
