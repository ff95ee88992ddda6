#include "game/gui/BQNotificationController.h"

namespace {

BQNotificationController* s_instance = nullptr;

} // namespace

BQNotificationController* BQNotificationController::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQNotificationController();
    return s_instance;
}

void BQNotificationController::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}
