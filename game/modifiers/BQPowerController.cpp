#include "game/modifiers/BQPowerController.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQNotificationController.h"

#include <new>

using engine::Value;

BQPowerController* BQPowerController::create()
{
    auto* controller = new (std::nothrow) BQPowerController();
    if (controller == nullptr) return nullptr;
    controller->autorelease();
    return controller;
}

void BQPowerController::openPower(const std::string& key)
{
    record("openPower " + key);
    const Value& entry = BQUtils::getValue(BQGameSettings::getInstance()->powerSettings, key);
    if (entry.getType() != Value::Type::MAP) return;
    const Value& notification = BQUtils::getValue(entry.asValueMap(), "notification");
    if (notification.getType() != Value::Type::MAP) return;
    const Value& level = BQUtils::getValue(notification.asValueMap(), "show_level");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (level.getType() == Value::Type::NONE || scene == nullptr || level.asInt() != scene->getLevel()) return;
    BQNotificationController::getInstance()->showNotification(key, BQNotificationController::kSpecial);
}

void BQPowerController::record(const std::string& call)
{
    engine::log("BQPowerController: %s", call.c_str());
    _calls.push_back(call);
}
