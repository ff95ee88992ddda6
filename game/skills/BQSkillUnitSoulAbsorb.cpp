/*
 * Turns deaths near a wounded owner into orbs that fly to it. init subscribes to the unit death
 * event, and onUnitDeath does the whole work: it filters the death, shows an effect on the body,
 * schedules the orb and restarts the cooldown. The skill is therefore driven by the event and not
 * by the usual start and finish.
 */
#include "game/skills/BQSkillUnitSoulAbsorb.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitSoulAbsorb::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // Left automatic, the loop would start it and nothing would ever finish it: the owner would freeze.
    setManualOnly();
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [this](engine::EventCustom* event) {
        onUnitDeath(static_cast<BQUnit*>(event->getUserData()));
    });
    // The listener is bound to the owner's node, so it depends on the owner being part of the
    // scene.
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

// Returns true only for a death that was accepted, which also restarts the cooldown. A rejected
// one leaves the cooldown as it was.
bool BQSkillUnitSoulAbsorb::onUnitDeath(BQUnit* dead)
{
    if (dead == nullptr || _ownerUnit == nullptr || dead == _ownerUnit) return false;
    if (!_ownerUnit->isActive() || !_ownerUnit->isEnabled()) return false;
    if (!canExecute()) return false;
    // An owner at full health lets the death pass without spending the cooldown: at 100 of 100 it
    // is ignored, at 99 it counts.
    if (_ownerUnit->getHealth() >= _ownerUnit->getMaxHealth()) return false;
    const int army = BQGameplayScene::getTargetArmy(_ownerUnit->getArmyType(), _targetArmy);
    // Both armies asked for: every death counts.
    if (army != BQArmy::kBoth && army != dead->getArmyType()) return false;
    if (!BQUtils::isInRangeBand(dead->getEffectivePosition(), _ownerUnit->getEffectivePosition(), 0.0f,
                                static_cast<float>(getRange()))) {
        return false;
    }

    const Value& fx = BQUtils::getValue(_levelSettings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        ValueMap description = fx.asValueMap();
        const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
        if (BQCommonObject* effect =
                BQCommonObjectFactory::getInstance()->create(resolved, dead->getModifierOffset(), nullptr, nullptr)) {
            // As a child of the dead unit the effect moves with the body and leaves with it.
            dead->addChild(effect);
        }
    }
    const Value& offset = BQUtils::getValue(_levelSettings, "orb_offset");
    // Worked out now, while the dead unit is at hand, and captured by value together with the
    // orb's settings.
    const Vec2 start = dead->getPosition() + dead->getHitOffset() +
                       (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
    const Value& orb = BQUtils::getValue(_levelSettings, "orb");
    const ValueMap orbSettings = orb.getType() == Value::Type::MAP ? orb.asValueMap() : ValueMap();
    BQSkillTrace::recordOn(this, "orb", dead);
    // The body may be gone when the orb leaves: only its place is kept.
    auto launch = bindCallback([this, start, orbSettings] {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        // Checked again because the owner may have died during "orb_delay"; the orb is then
        // dropped.
        if (scene == nullptr || _ownerUnit == nullptr || _ownerUnit->isDead()) return;
        BQBullet* bullet =
            BQBulletFactory::getInstance()->create(orbSettings, start, BQTarget::create(_ownerUnit), _owner, _level);
        if (bullet != nullptr) scene->addToTop(bullet, 0);
    });
    if (_owner->getScheduleNode() != nullptr) {
        _owner->getScheduleNode()->runAction(
            BQUtils::delayedCallback(launch, BQUtils::getValue(_levelSettings, "orb_delay").asFloat()));
    }
    // The cooldown runs from the death, not from the orb's launch, so it is spent even if the
    // owner dies before the orb leaves.
    resetCooldown();
    return true;
}
