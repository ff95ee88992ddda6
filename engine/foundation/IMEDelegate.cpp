#include "engine/foundation/IMEDelegate.h"

#include "engine/foundation/IMEDispatcher.h"

namespace engine {

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::getInstance()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    // A delegate with static storage may outlive the dispatcher at process exit.
    if (IMEDispatcher::isAlive()) IMEDispatcher::getInstance()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::getInstance()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::getInstance()->detachDelegateWithIME(this);
}

} // namespace engine
