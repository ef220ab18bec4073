#include "print/ExternalAccessoryManager.h"

namespace {
ExternalAccessoryManager* installed = nullptr;
}

ExternalAccessoryManager& ExternalAccessoryManager::sharedAccessoryManager()
{
    static ExternalAccessoryManager builtIn;
    return installed ? *installed : builtIn;
}

void ExternalAccessoryManager::installSharedAccessoryManager(ExternalAccessoryManager* manager)
{
    installed = manager;
}
