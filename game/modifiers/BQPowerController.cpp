#include "game/modifiers/BQPowerController.h"

#include "engine/foundation/Log.h"

#include <new>

BQPowerController* BQPowerController::create()
{
    auto* controller = new (std::nothrow) BQPowerController();
    if (controller == nullptr) return nullptr;
    controller->autorelease();
    return controller;
}

void BQPowerController::record(const std::string& call)
{
    engine::log("BQPowerController: %s", call.c_str());
    _calls.push_back(call);
}
