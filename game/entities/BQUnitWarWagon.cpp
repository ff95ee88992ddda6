/*
 * Draws a unit by its exact heading: faceTowards() looks the angle up in the "angles" table and
 * takes the walk, idle and dust settings from the entry found. The rumble sound is started once in
 * init() and then turned up or down as the wagon drives or stops, until death or removal ends it.
 * Walking shows the dust objects and stopping fades them out; they are kept and used again. An
 * entry index of -1 means no heading is chosen, so the next walk starts afresh.
 */
#include "game/entities/BQUnitWarWagon.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitAngleTable.h"
#include "game/gameplay/BQFadeIn.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kDustFade = 0.2f;
constexpr double kPi = 3.14159265358979323846;

} // namespace

bool BQUnitWarWagon::init(ValueMap settings, Vec2 position, int level)
{
    if (!BQUnit::init(std::move(settings), position, level)) return false;
    BQGameSoundEngine* sounds = BQGameSoundEngine::getInstance();
    // Started muted; playWalkAnimation() and stopMovement() then change just its volume.
    _moveLoopSoundId = sounds->playSound(kRumble);
    sounds->setSoundVolume(_moveLoopSoundId, 0.0f);
    _angleEntryIndex = -1;
    const Value& angles = BQUtils::getValue(_settings, "angles");
    if (angles.getType() == Value::Type::VECTOR) {
        _angles = angles.asValueVector();
    } else {
        engine::log("ERROR: war wagon '%s' has no \"angles\" table", getName().c_str());
        // The wagon is still created; with an empty table faceTowards() keeps the animation names
        // it has.
        _angles.clear();
    }
    return true;
}

void BQUnitWarWagon::createAnimations()
{
    const Value& animations = BQUtils::getValue(_settings, "animations");
    initAnimations(animations.getType() == Value::Type::MAP ? animations.asValueMap() : ValueMap());
    // Set before playIdleAnimation(), which reads it; the name holds until a table entry replaces
    // it.
    _angleIdleAnimation = "idle";
    playIdleAnimation();
}

void BQUnitWarWagon::faceTowards(const Vec2& point, bool replayWalk)
{
    const double radians = std::atan2(static_cast<double>(point.y - getPositionY()),
                                      static_cast<double>(point.x - getPositionX()));
    // A point straight below gives -90, which becomes 270 for the lookup.
    int angle = static_cast<int>(std::round(radians * 180.0 / kPi));
    if (angle < 0) angle += 360;
    const int found = BQUnitAngleTable::find(_angles, angle);
    // An index equal to the table size means no entry matched; the previous animations and dusts
    // then stay.
    if (found < static_cast<int>(_angles.size())) {
        const ValueMap& entry = _angles[static_cast<std::size_t>(found)].asValueMap();
        BQUnitAngleTable::takeFacing(*this, entry, _lastSideFacing, point);
        setWalkAnimationPrefix(BQUtils::getValue(entry, "anim").asString());
        _angleIdleAnimation = BQUtils::getValue(entry, "idle").asString();
        const Value& dusts = BQUtils::getValue(entry, "dusts");
        _dusts = dusts.getType() == Value::Type::VECTOR ? dusts.asValueVector() : ValueVector();
    }
    // Comes after the entry's values are stored, because the walk animation and the dusts read
    // them. Staying within one entry does not restart the walk.
    if (replayWalk && found != _angleEntryIndex) playWalkAnimation();
    _angleEntryIndex = found;
}

void BQUnitWarWagon::playWalkAnimation()
{
    BQUnit::playWalkAnimation();
    BQGameSoundEngine::getInstance()->setSoundVolume(_moveLoopSoundId, kDrivingVolume);
    showDusts();
}

void BQUnitWarWagon::showDusts()
{
    for (BQGameObject* dust : _dustObjects) {
        // Also cancels a fade-out still running from hideDusts(), which would otherwise stop the
        // new animation when it ends.
        dust->stopAllActions();
        dust->setOpacity(0);
    }
    for (std::size_t i = 0; i < _dusts.size(); ++i) {
        // Objects are made when first needed. With three made and two in the current entry, the
        // third stays at opacity 0.
        if (_dustObjects.size() < i + 1) {
            BQGameObject* made = BQGameObject::create();
            if (made == nullptr) return;
            made->loadAnimations(kDustAnimations);
            _dustObjects.push_back(made);
            addChild(made);
        }
        BQGameObject* dust = _dustObjects[i];
        // An entry that is not a map is treated as empty, which places the dust at the wagon's own
        // origin.
        const ValueMap& entry = _dusts[i].getType() == Value::Type::MAP ? _dusts[i].asValueMap() : ValueMap();
        dust->setOpacity(0);
        const Value& position = BQUtils::getValue(entry, "position");
        dust->setPosition(position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : Vec2());
        dust->setLocalZOrder(BQUtils::getValue(entry, "z").asInt());
        dust->setRotation(BQUtils::getValue(entry, "rotation").asFloat());
        if (engine::ActionInterval* run = dust->createAnimate("run")) dust->runAction(engine::RepeatForever::create(run));
        if (BQFadeIn* fade = BQFadeIn::create({}, kDustFade)) dust->runAction(fade);
    }
}

void BQUnitWarWagon::hideDusts()
{
    for (BQGameObject* dust : _dustObjects) {
        BQFadeOut* fade = BQFadeOut::create(kDustFade);
        if (fade == nullptr) continue;
        // The looping animation runs until the fade is over, so the dust does not freeze while
        // still visible.
        dust->runAction(engine::Sequence::createWithTwoActions(
            fade, engine::CallFunc::create([dust] { dust->stopAllActions(); })));
    }
}

void BQUnitWarWagon::playIdleAnimation()
{
    stopAnimations();
    // Uses the idle name of the last table entry, so a stopped wagon keeps its heading. A suffix
    // is used once and then cleared.
    std::string name = canPlayIdleBlock() ? "idleBlock" : _angleIdleAnimation;
    if (!getIdleAnimationSuffix().empty()) {
        name += getIdleAnimationSuffix();
        setIdleAnimationSuffix("");
    }
    if (engine::ActionInterval* idle = createAnimate(name)) runAction(engine::RepeatForever::create(idle));
}

void BQUnitWarWagon::stopMovement()
{
    BQUnit::stopMovement();
    // Forgetting the entry makes the next faceTowards() restart the animation, dusts and sound
    // even for the same heading.
    _angleEntryIndex = -1;
    _lastSideFacing = 0;
    hideDusts();
    BQGameSoundEngine::getInstance()->setSoundVolume(_moveLoopSoundId, 0.0f);
}

void BQUnitWarWagon::playDeathAnimation()
{
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // Held while it changes parent: the old parent may hold its last reference.
        retain();
        // Without cleanup, so the wagon's running actions survive the change of parent.
        removeFromParentAndCleanup(false);
        scene->addToDecals(this);
        release();
    }
    BQUnit::playDeathAnimation();
    hideDusts();
    BQGameSoundEngine::getInstance()->stopSound(_moveLoopSoundId);
    // Marks the sound as ended, so removeUnit() does not stop it a second time.
    _moveLoopSoundId = -1;
}

// The argument is ignored and the base class is given false each time. A wagon removed without a
// death animation still has its sound playing, so it is stopped here.
void BQUnitWarWagon::removeUnit(bool /*deferred*/)
{
    // The removal may drop the level's last references.
    retain();
    BQUnit::removeUnit(false);
    if (_moveLoopSoundId != -1) {
        BQGameSoundEngine::getInstance()->stopSound(_moveLoopSoundId);
        _moveLoopSoundId = -1;
    }
    release();
}
