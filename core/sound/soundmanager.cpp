#include "core/sound/soundmanager.h"

TSoundManager::TSoundManager() = default;

std::unique_ptr<TSoundManager> MakeSoundManager()
{
    return std::make_unique<TSoundManager>();
}
