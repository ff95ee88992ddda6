/*
 * Runs a splash in timed stages. start plays the opening animation with finish and act as its
 * callbacks; execAction puts the pitch object on the owner and schedules launchProjectile; that
 * one builds the bullet and adds it to the scene. Settings and positions are read when a stage
 * runs, not when the skill starts.
 */
#include "game/skills/BQSkillSplash.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillSplash::init(BQGameObject* owner, ValueMap settings)
{
    return BQSkillUnitAnimationRange::init(owner, std::move(settings));
}

void BQSkillSplash::start()
{
    // Calls BQSkill::start by name, passing over BQSkillUnitAnimationRange, because the animation
    // and its callbacks are set up here instead.
    BQSkill::start();
    if (_owner == nullptr) return;
    const std::string name = BQUtils::getValue(_settings, "animation_start").asString();
    _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(name), bindCallback([this] { finish(); }),
                                                        bindCallback([this] { act(); }), _actionTime));
}

void BQSkillSplash::execAction()
{
    if (_owner == nullptr) return;
    const bool flipped = _owner->isFlippedX();
    const Vec2 position = BQUtils::getVec2(BQUtils::getValue(_settings, flipped ? "position_flipped" : "position").asValueMap());
    const Value& pitch = BQUtils::getValue(_settings, "pitch");
    if (pitch.getType() == Value::Type::MAP) {
        ValueMap config = pitch.asValueMap();
        const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
        // A null object only leaves out the marker; the projectile below is scheduled all the
        // same.
        if (BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, position, nullptr, nullptr)) {
            object->flipX(flipped);
            // As a child of the owner, the object has its position in the owner's space and moves
            // along with it.
            _owner->addChild(object);
        }
    }
    // On the schedule node: the boulder still falls when the start animation ends the skill first.
    const float delay = BQUtils::getValue(_settings, "shoot_delay").asFloat();
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this] { launchProjectile(); }), delay));
}

void BQSkillSplash::launchProjectile()
{
    if (_owner == nullptr) return;
    // A rider that lost its mount keeps the splash on its own spot.
    BQGameObject* host = _owner->getHost() != nullptr ? _owner->getHost() : _owner;
    // Read after the delay, so a mount that moved since execAction is met at its new place. With
    // the host at (300, 200) and a "height" of 400, the bullet starts at (300, 600) and lands at
    // (300, 200).
    const Vec2 landing = host->getPosition();
    const Vec2 from = landing + Vec2(0.0f, BQUtils::getValue(_settings, "height").asFloat());
    BQTarget* target = BQTarget::create(landing, false);
    const ValueMap description = BQUtils::getValue(_settings, "proyectile").asValueMap();
    BQBullet* bullet = BQBulletFactory::getInstance()->create(description, from, target, _owner, _level);
    if (bullet == nullptr) return;
    BQSkillTrace::recordOn(this, "shot", host);
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(bullet, 0);
}
