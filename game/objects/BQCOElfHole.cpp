/*
 * Runs two timers from creation, one to openHole and one to closeHole. openHole puts a decal and a
 * unit into the decals layer, both outside this object, and keeps bare pointers to them. closeHole
 * sends each away by its own actions and drops the pointers; onTargetRemoved drops the unit's
 * pointer if it leaves sooner. _closed keeps a late opening from happening after the close.
 */
#include "game/objects/BQCOElfHole.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kAnimationFile = "stage13_elf_top_animations.plist";
const char* const kDecalFrame = "stage13_elf_hole.png";
const char* const kArcherKey = "elf_hole_archer";
// Fixed places in the decals layer; the position given to init does not move them.
const Vec2 kDecalPosition(528.0f, 205.0f);
const Vec2 kArcherPosition(535.0f, 190.0f);
constexpr int kDecalZ = -2;
constexpr float kShowDelay = 0.133f;
constexpr float kDecalLinger = 0.467f;

} // namespace

bool BQCOElfHole::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    loadAnimations(kAnimationFile);
    runAction(BQUtils::delayedCallback([this] { openHole(); }, BQUtils::getValue(_settings, "delay").asFloat()));
    // Both timers count from now: with "delay" 2 and "active_time" 10 the hole is open for 8
    // seconds.
    runAction(BQUtils::delayedCallback([this] { closeHole(); }, BQUtils::getValue(_settings, "active_time").asFloat()));
    return true;
}

void BQCOElfHole::openHole()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // With "active_time" shorter than "delay" the close comes first, and its animation may still
    // be running when this timer fires.
    if (scene == nullptr || _closed) return;
    BQCommonObjectTrace::record(this, "open");
    _decal = engine::Sprite::createWithSpriteFrameName(kDecalFrame);
    if (_decal != nullptr) {
        _decal->setPosition(kDecalPosition);
        _decal->setVisible(false);
        _decal->setLocalZOrder(kDecalZ);
        // The archer waits the same time before it shows, so decal and unit appear together.
        _decal->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kShowDelay),
                                                                 engine::Show::create()));
        if (engine::Node* decals = BQUtils::getGameplayLayer("decals")) decals->addChild(_decal, kDecalZ);
    }
    _archer = BQUnitFactory::getInstance()->createUnit(kArcherKey, kArcherPosition, nullptr, 0, 0, 0, 1);
    if (_archer != nullptr) {
        // The callback below captures this copy, not the member, which may be cleared before it
        // runs.
        BQUnit* archer = _archer;
        archer->stopAnimations();
        archer->setEnabled(false);
        archer->setVisible(false);
        archer->setAnimationFrame("out", 1);
        archer->setGlobalZOrder(0.0f);
        const std::string key = getKey();
        // The unit is enabled only in the last step, after "out" and "look", so that it does not
        // act while still climbing.
        archer->runAction(engine::Sequence::create(
            engine::DelayTime::create(kShowDelay), engine::Show::create(), BQUtils::createAnimateStep(archer, "out", key),
            BQUtils::createAnimateStep(archer, "look", key), engine::CallFunc::create([archer] { archer->setEnabled(true); }),
            nullptr));
        // In the decals, out of the army lists: nothing aims at it and the level does not wait for it.
        scene->addToDecals(archer);
    }
    runAction(animateStep("open"));
}

void BQCOElfHole::closeHole()
{
    _closed = true;
    BQCommonObjectTrace::record(this, "close");
    if (_archer != nullptr) {
        BQUnit* archer = _archer;
        archer->cancelAllSkills(true);
        archer->setEnabled(false);
        archer->flipX(false);
        archer->stopAnimations();
        // Gone through the level, not just off its layer: whatever selected or aimed at it lets it go.
        archer->runAction(engine::Sequence::createWithTwoActions(BQUtils::createAnimateStep(archer, "end", getKey()),
                                                                 engine::CallFunc::create([archer] {
                                                                     archer->removeFromScene();
                                                                 })));
        // The removal above works on its own copy of the pointer; clearing the member keeps later
        // calls off a unit that is leaving.
        _archer = nullptr;
    }
    runAction(BQUtils::sequenceWithCallback(animateStep("close"), [this] { removeFromParentAndCleanup(true); }));
    // On the decal itself: the hole's own removal after a short "close" must not leave it behind.
    if (_decal != nullptr) {
        _decal->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kDecalLinger),
                                                                 engine::RemoveSelf::create(true)));
        _decal = nullptr;
    }
}

void BQCOElfHole::onTargetRemoved(BQGameObject* object)
{
    BQCommonObject::onTargetRemoved(object);
    // Without this, closeHole would use a unit that is already gone.
    if (object == _archer) _archer = nullptr;
}
