/*
 * Gathers freshly made units into one squad at the point where a reinforcement is cast, then drops
 * out of the scene. The init here makes the empty squad and starts the removal timer; a derived
 * init then adds units through spawnMember or createMember and finishes with placeMembers. The
 * squad pointer is the state they share, and the helpers that use it check it for null.
 */
#include "game/modifiers/powers/BQPowerControllerReinforcement.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kLifetime = 0.1f;
constexpr int kAngleStep = 120;

} // namespace

BQPowerControllerReinforcement::~BQPowerControllerReinforcement()
{
    // Balances the retain in init; the pointer is still null when the common init refused.
    if (_squad != nullptr) _squad->release();
}

bool BQPowerControllerReinforcement::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _squad = BQSquad::create(getPosition(), getSettings());
    if (_squad != nullptr) _squad->retain();
    // The delay advances with the frame updates, so a derived init that fills the squad in the
    // same call is done before the removal.
    runAction(engine::Sequence::create(engine::DelayTime::create(kLifetime), engine::RemoveSelf::create(true),
                                       nullptr));
    return true;
}

BQUnit* BQPowerControllerReinforcement::spawnMember(const std::string& unitKey)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* unit = scene != nullptr ? scene->spawnUnit(unitKey, getArmyType(), getPosition(), false, 0, "spawn", 1)
                                    : nullptr;
    if (unit == nullptr) {
        engine::log("ERROR: %s: no unit \"%s\" came", className(this).c_str(), unitKey.c_str());
        return nullptr;
    }
    if (_squad != nullptr) _squad->addChildToAnimation(unit);
    return unit;
}

BQUnit* BQPowerControllerReinforcement::createMember(const std::string& unitKey, const ValueMap& unitSettings)
{
    // The factory only builds the unit, so unlike spawnMember this path has to add it to the scene
    // itself.
    BQUnit* unit =
        BQUnitFactory::getInstance()->create(unitKey, unitSettings, getPosition(), nullptr, getArmyType(), 0, 0, 1);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (unit == nullptr || scene == nullptr) {
        engine::log("ERROR: %s: no unit \"%s\" came", className(this).c_str(), unitKey.c_str());
        return nullptr;
    }
    scene->addEntity(unit, nullptr);
    if (_squad != nullptr) _squad->addChildToAnimation(unit);
    return unit;
}

void BQPowerControllerReinforcement::placeMembers()
{
    // Call it once, after the last member has joined: both calls below work on the squad as it
    // stands then.
    if (_squad == nullptr) return;
    _squad->setRallyPoint(getPosition(), kAngleStep, Vec2(), false, true);
    _squad->runSkillOnMembers("spawn");
}

void BQPowerControllerReinforcement::playTaunt(const char* key)
{
    const std::string sound = BQUtils::getValue(getSettings(), key).asString();
    if (!sound.empty()) BQGameSoundEngine::getInstance()->playSound(sound);
}
