/*
 * Creates the two cannons and turns their shots into delayed calls on the boss. The cannons call
 * back through shootCannon, flash and launchWaves, and shootCannon in turn recharges the other
 * cannon, so the two take turns. The boss is set from outside and may be null at any time, so it
 * is checked at the moment of each call. An empty _firstCannon means that no shot has been handled
 * yet.
 */
#include "game/objects/BQCOCannonController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitMegaBossDragon.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQShake.h"
#include "game/objects/BQCOCannon.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kTrafficGuyDelay = 2.0f;
constexpr float kFlashFade = 0.7f;

} // namespace

bool BQCOCannonController::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _secondCannon = makeCannon("cannon2");
    const Value& guy = BQUtils::getValue(_settings, "traffic_guy");
    if (guy.getType() == Value::Type::MAP) {
        // The callback runs 2 s later and holds its own copy, so it needs neither this controller
        // nor its settings.
        const ValueMap copy = guy.asValueMap();
        runAction(BQUtils::delayedCallback(
            [copy] {
                BQGameplayScene* scene = BQUtils::getGameplayScene();
                if (scene != nullptr) scene->addCommonObject(copy, BQUtils::getVec2(copy, "position"));
            },
            kTrafficGuyDelay));
    }
    _flash = engine::LayerColor::create(engine::RGBAByteColor(255, 255, 255, 0));
    _flash->setContentSize(engine::Director::getInstance()->getWinSize());
    _flash->setPosition(Vec2());
    _flash->setOpacity(0);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToGUI(_flash, 1);
    return true;
}

BQCOCannon* BQCOCannonController::makeCannon(const char* key)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& value = BQUtils::getValue(_settings, key);
    if (scene == nullptr || value.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQCOCannonController: no \"%s\": no cannon", key);
        return nullptr;
    }
    // A copy, so that the default layer can be added without changing _settings.
    ValueMap settings = value.asValueMap();
    // A cannon without a layer would never be on the level.
    if (!BQUtils::hasValue(settings, "layer")) settings["layer"] = Value("entities");
    BQCommonObject* made = scene->addCommonObject(settings, BQUtils::getVec2(settings, "position"), nullptr, nullptr);
    // The cast gives null both when nothing was made and when the object is of another class.
    auto* cannon = dynamic_cast<BQCOCannon*>(made);
    if (cannon == nullptr) {
        engine::log("ERROR: BQCOCannonController: \"%s\" is no cannon: left out", key);
        return nullptr;
    }
    // The cannon has already run its init by now; it first needs the controller at a shot, long
    // after this.
    cannon->setController(this);
    return cannon;
}

void BQCOCannonController::shootCannon(BQCOCannon* cannon)
{
    if (_firstCannon == nullptr) {
        BQCommonObjectTrace::record(this, "first shot");
        _firstCannon = makeCannon("cannon1");
        afterShotDelay(&BQUnitMegaBossDragon::stun);
        // The cannon that fired is not recharged here: it waits until the new one has fired.
        return;
    }
    for (BQCOCannon* other : {_firstCannon, _secondCannon}) {
        if (other != nullptr && other != cannon && !other->isBroken()) other->recharge();
    }
    if (cannon == nullptr) return;
    // This is tested before the broken state, so a cannon with "change_dragon" advances the stage
    // even by its explosion, while a broken one without it leaves the boss alone.
    if (cannon->changesBossStage()) {
        afterShotDelay(&BQUnitMegaBossDragon::advanceDamageStage);
    } else if (!cannon->isBroken()) {
        afterShotDelay(&BQUnitMegaBossDragon::stun);
    }
}

void BQCOCannonController::afterShotDelay(void (BQUnitMegaBossDragon::*call)())
{
    // The trace only knows two calls: whatever is not stun is recorded as "damage stage".
    BQCommonObjectTrace::record(this, call == &BQUnitMegaBossDragon::stun ? "stun" : "damage stage");
    runAction(BQUtils::delayedCallback(
        [this, call] {
            // The boss may have left the level meanwhile: it is forgotten then.
            if (_boss != nullptr) (_boss->*call)();
        },
        BQUtils::getValue(_settings, "delay_shoot").asFloat()));
}

void BQCOCannonController::flash()
{
    if (_flash != nullptr) {
        // Ends a fade still running from an earlier flash, so that the new one starts from full
        // white.
        _flash->stopAllActions();
        _flash->setOpacity(255);
        _flash->runAction(engine::FadeOut::create(kFlashFade));
    }
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        if (BQShake* shake = BQShake::create(0.3f, 2.0f, 0.0f)) scene->runAction(shake);
    }
}

void BQCOCannonController::launchWaves()
{
    BQCommonObjectTrace::record(this, "launch waves");
    if (_boss != nullptr) _boss->levelUpSkill("launch_waves");
}

void BQCOCannonController::onTargetRemoved(BQGameObject* object)
{
    BQCommonObject::onTargetRemoved(object);
    if (object != nullptr && object == _boss) _boss = nullptr;
}
