/*
 * Drops a box onto the path and lets a series of bomb units out of it. The steps are chained by
 * callbacks: startUltimate makes the box fall, land moves it to the entities layer and plays
 * "open", and open dresses it, starts the bombs and times the fading. spawnBombs queues one
 * spawnBomb per bomb. _usedVariants is shared by the bombs of a use, so that their looks differ
 * until all have been shown.
 */
#include "game/skills/heroes/BQSkillUltimateHeroTramin.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kVariants = 6;
// Shorter than the fall, so the box is fully visible before it lands.
constexpr float kFadeIn = 0.15f;
constexpr float kFall = 0.2f;
constexpr float kFallEase = 1.5f;
const Vec2 kBackOffset(0.0f, 8.0f);
const Vec2 kBackAnchor(0.5f, 0.44f);
const Vec2 kBombStart(0.0f, 3.0f);
constexpr float kLaunchHeight = 4.0f;

constexpr int kLoopTag = 0x7b0c;

// The object's animation looped, when it has it, in place of its last loop.
void loop(BQGameObject* object, const char* name)
{
    // The old loop stops even when the object turns out not to have the new animation.
    object->stopActionByTag(kLoopTag);
    engine::ActionInterval* animate = object->createAnimate(name);
    if (animate == nullptr) return;
    auto* looped = engine::RepeatForever::create(animate);
    looped->setTag(kLoopTag);
    object->runAction(looped);
}

// The node waits, fades and then removes itself, so the caller need not keep track of it.
engine::FiniteTimeAction* fadeAway(float delay)
{
    return engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeOut::create(BQSkillUltimateHeroTramin::kFadeOut),
                                    engine::RemoveSelf::create(true), nullptr);
}

} // namespace

bool BQSkillUltimateHeroTramin::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUltimate::init(owner, std::move(settings))) return false;
    _totalBombs = BQUtils::getIntForLevel(listLevel(), BQUtils::getValue(_settings, "total_bombs"));
    for (int variant = 0; variant < kVariants; ++variant) {
        // Variants count from 0 and their names from 1: variant 0 walks as "1", variant 5 as "6".
        _variantNames[variant] = std::to_string(variant + 1);
        _variantPool.push_back(variant);
    }
    return true;
}

void BQSkillUltimateHeroTramin::startUltimate()
{
    // Each use starts with the full choice of variants.
    _usedVariants.clear();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Node* top = BQUtils::getGameplayLayer("top");
    if (scene == nullptr || top == nullptr) return;
    const bqDataPath found = scene->findNearestPathNode(_targetPoint, 25.0f, false, 25, false, true);
    // Node 0 is turned down as well, because the node before the landing is read below to find the
    // path's direction.
    if (found.pathIndex < 0 || found.nodeIndex < 1) {
        engine::log("ERROR: ultimate %s: no path node near (%.1f, %.1f)", getId().c_str(), _targetPoint.x, _targetPoint.y);
        return;
    }
    const Vec2 landing = scene->getPathNodePosition(found.pathIndex, found.subPathIndex, found.nodeIndex);
    const Vec2 behind = scene->getPathNodePosition(found.pathIndex, found.subPathIndex, found.nodeIndex - 1);
    const Value& config = BQUtils::getValue(_settings, "box");
    BQGameObject* box = BQGameObject::create(config.getType() == Value::Type::MAP ? config.asValueMap() : ValueMap(),
                                             landing + Vec2(0.0f, kDropHeight));
    if (box == nullptr) return;
    top->addChild(box, 0);
    loop(box, "idle");
    // The box faces along the path.
    box->flipX(landing.x > behind.x);
    box->setOpacity(0);
    // Runs alongside the fall, not before it.
    box->runAction(engine::FadeIn::create(kFadeIn));
    box->runAction(engine::Sequence::createWithTwoActions(
        engine::EaseIn::create(engine::MoveTo::create(kFall, landing), kFallEase),
        engine::CallFunc::create(bindCallback([this, box] { land(box); }))));
    BQSkillTrace::record(this, "box");
}

void BQSkillUltimateHeroTramin::land(BQGameObject* box)
{
    engine::Node* entities = BQUtils::getGameplayLayer("entities");
    const Value& sound = BQUtils::getValue(_settings, "box_sound");
    // Played before the layer check, so the landing is heard even when the box cannot be moved on.
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    if (entities == nullptr) return;
    // Leaving the old layer gives up that layer's hold. This extra one keeps the box alive until
    // the new layer has taken it.
    box->retain();
    // Without clean-up: its loop goes on in the new layer.
    box->removeFromParentAndCleanup(false);
    entities->addChild(box, 0);
    box->release();
    engine::ActionInterval* opening = box->createAnimate("open");
    // Without an "open" animation a delay of 0 takes its place, so open is still reached.
    box->runAction(engine::Sequence::createWithTwoActions(
        opening != nullptr ? static_cast<engine::FiniteTimeAction*>(opening) : engine::DelayTime::create(0.0f),
        engine::CallFunc::create(bindCallback([this, box] { open(box); }))));
}

void BQSkillUltimateHeroTramin::open(BQGameObject* box)
{
    BQSkillTrace::record(this, "open");
    loop(box, "openIdle");
    // The moment the last bomb comes out, counted from the opening; a negative count is taken as
    // 0.
    const float bombsTime = static_cast<float>(std::max(_totalBombs, 0)) * kBombInterval;
    if (BQGameObject* back = BQGameObject::create()) {
        back->setSpriteFrame(kBackFrame);
        back->setAnchorPoint(kBackAnchor);
        back->setPosition(box->getPosition() + kBackOffset);
        back->flipX(box->isFlippedX());
        // A sibling of the box, not its child, so it needs its own fade. It has the same delay as
        // the box's, so the two go together.
        if (box->getParent() != nullptr) box->getParent()->addChild(back);
        back->runAction(fadeAway(bombsTime + kBoxAfterBombs));
    }
    if (engine::Sprite* light = engine::Sprite::createWithSpriteFrameName(kLightFrame)) {
        light->setAnchorPoint(Vec2(0.5f, 0.5f));
        light->setFlippedX(box->isFlippedX());
        // As a child with order -1 the light is drawn behind the box and moves with it.
        box->addChild(light, -1);
        // The light starts to fade with the last bomb, while the box waits kBoxAfterBombs longer.
        light->runAction(fadeAway(bombsTime));
    }
    spawnBombs(box);
    box->runAction(fadeAway(bombsTime + kBoxAfterBombs));
}

void BQSkillUltimateHeroTramin::spawnBombs(BQGameObject* box)
{
    if (_owner == nullptr || box == nullptr) return;
    // With no bombs the sequence below would be empty.
    if (_totalBombs < 1) {
        engine::log("ERROR: ultimate %s: \"total_bombs\" %d lets no bomb out", getId().c_str(), _totalBombs);
        return;
    }
    const Vec2 boxPosition = box->getPosition();
    // The launch point lies on the side the box faces, so the bombs leave in that direction.
    const Vec2 launch = boxPosition + Vec2(box->isFlippedX() ? -kLaunchSide : kLaunchSide, kLaunchHeight);
    engine::Vector<engine::FiniteTimeAction*> bombs;
    for (int k = 0; k < _totalBombs; ++k) {
        // The delay precedes each bomb, so the first comes one interval after the opening and the
        // last at exactly the bombsTime of open.
        bombs.pushBack(engine::DelayTime::create(kBombInterval));
        // The positions are captured by value, so the bombs do not need the box any more.
        bombs.pushBack(engine::CallFunc::create(bindCallback([this, boxPosition, launch] { spawnBomb(boxPosition, launch); })));
    }
    // Run on the owner's side and not on the box, so the box's removal does not cut the series
    // short.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(engine::Sequence::create(bombs));
}

void BQSkillUltimateHeroTramin::spawnBomb(const Vec2& boxPosition, const Vec2& launch)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQUnit* bomb = scene->spawnUnit(kBombUnit, 1, boxPosition + kBombStart, true, 1, "spawn", 1);
    if (bomb == nullptr) {
        engine::log("ERROR: ultimate %s: no unit \"%s\"", getId().c_str(), kBombUnit);
        return;
    }
    // Raises this one skill to the list level; a bomb without it still walks out.
    if (BQSkill* fuse = bomb->getSkillByKey("explode_on_proximity")) fuse->upgradeToLevel(listLevel());
    bomb->setWalkAnimationPrefix(_variantNames.at(pickBombVariant()));
    bomb->setDestination(launch);
    // The old facing is cleared before the bomb is turned to its launch point.
    bomb->setFacing(BQUnit::kFacingNone);
    bomb->faceTowards(launch, true);
    BQSkillTrace::recordOn(this, "bomb", bomb);
}

int BQSkillUltimateHeroTramin::pickBombVariant()
{
    // Once all six variants are used a new round begins; without this the loop below would never
    // end. The last variant of one round may come first in the next.
    if (_usedVariants.size() >= _variantPool.size()) _usedVariants.clear();
    int variant = 0;
    // Draws again until an unused variant comes up: with 0, 2, 3, 4 and 5 used, only 1 ends the
    // loop.
    do {
        variant = BQUtils::randomInt(0, kVariants - 1);
    } while (std::find(_usedVariants.begin(), _usedVariants.end(), variant) != _usedVariants.end());
    _usedVariants.push_back(variant);
    return variant;
}
