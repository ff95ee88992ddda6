/*
 * Runs an ice block that ends in one of two ways. Left alone, it cracks for "delay_to_spawn"
 * seconds after the start and releases an enemy unit; bought off through levelUp, it is bombed by
 * a plane: createPlane, dropBomb and bombHit follow each other by timed callbacks. The dummy flag,
 * set by markDone on both routes, keeps one from following the other. While the block is the
 * current skill and off screen, update shows an alert icon at the screen's edge pointing to it.
 */
#include "game/skills/BQSkillTowerIceBlock.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kPulseTime = 0.4f;
constexpr float kFadeOut = 0.5f;
constexpr float kExplosionHeight = 2.0f;

engine::Size designSize()
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // Without a view the calculations still get a usable, non-zero size.
    return view != nullptr ? view->getDesignResolutionSize() : engine::Size(1024.0f, 768.0f);
}

engine::Rect safeArea()
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Size size = designSize();
    return view != nullptr ? view->getSafeAreaRect() : engine::Rect(0.0f, 0.0f, size.width, size.height);
}

BQGameObject* frameObject(const char* frame)
{
    BQGameObject* object = BQGameObject::create();
    if (object != nullptr) object->setSpriteFrame(frame);
    return object;
}

} // namespace

BQSkillTowerIceBlock::~BQSkillTowerIceBlock()
{
    if (_alertIcon != nullptr) {
        // Off the GUI first, then the skill's own reference is given up.
        _alertIcon->removeFromParent();
        _alertIcon->release();
    }
}

bool BQSkillTowerIceBlock::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _planeMargin = 100;
    _planeTime = 3.0f;
    // The icon is made once and kept for the skill's life; the arrow becomes its child, so it
    // moves, pulses and disappears with it.
    setAlertIcon(frameObject(kAlertFrame));
    BQGameObject* arrow = frameObject(kArrowFrame);
    if (_alertIcon != nullptr && arrow != nullptr) {
        const engine::Size size = _alertIcon->getContentSize();
        arrow->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        _alertIcon->addChild(arrow);
    }
    setAlertArrow(arrow);
    return true;
}

void BQSkillTowerIceBlock::setAlertIcon(BQGameObject* icon)
{
    if (icon == _alertIcon) return;
    // The reference taken here keeps the icon alive while it has no parent, which lets update take
    // it down and put it up again.
    if (icon != nullptr) icon->retain();
    if (_alertIcon != nullptr) _alertIcon->release();
    _alertIcon = icon;
}

void BQSkillTowerIceBlock::update(float dt)
{
    BQSkill::update(dt);
    if (_isDummy || _owner == nullptr || _owner->getCurrentSkill() != this || _alertIcon == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const Vec2 block = scene->convertMapToWorld(_owner->getPosition());
    const engine::Size size = designSize();
    // In design coordinates, edges included: a block exactly on the border counts as visible and
    // needs no icon.
    if (block.x >= 0.0f && block.x <= size.width && block.y >= 0.0f && block.y <= size.height) {
        removeAlertIcon();
        return;
    }
    if (_alertIcon->getParent() == nullptr) {
        scene->addToGUI(_alertIcon, -1);
        // The icon may have been shown before; clearing its old pulse keeps two from running
        // together.
        _alertIcon->stopAllActions();
        _alertIcon->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(kPulseTime, 0.95f), engine::ScaleTo::create(kPulseTime, 1.05f), nullptr)));
    }
    // The block's position pulled into the safe area, recomputed on each update so the icon
    // follows as the map scrolls.
    const Vec2 icon = BQUtils::clampInsideRect(block, safeArea());
    _alertIcon->setPosition(icon);
    if (_alertArrow != nullptr) {
        // The angle from the icon to the block. With the icon at (1000, 400) and the block at
        // (1100, 500), both differences are 100, giving 45 degrees; the sign is flipped for
        // setRotation.
        const float degrees = std::atan2(block.y - icon.y, block.x - icon.x) * 180.0f / static_cast<float>(M_PI);
        _alertArrow->setRotation(-degrees);
    }
}

void BQSkillTowerIceBlock::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    const ValueMap& ownerSettings = _owner->getSettings();
    BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(ownerSettings, "modifier_ice_block"), 1,
                                                     false, BQArmy::kNoSource);
    _owner->stopAllActions();
    if (engine::ActionInterval* cracking = _owner->createAnimate("preSpawn")) {
        // Loops until bombHit stops the owner's actions; a missing animation just leaves the block
        // still.
        _owner->runAction(engine::RepeatForever::create(cracking));
    }
    const Value& sound = BQUtils::getValue(ownerSettings, "prespawn_loop_sound");
    if (sound.getType() == Value::Type::MAP) playSound(sound.asValueMap());
    if (engine::Node* timer = _owner->getScheduleNode()) {
        timer->runAction(BQUtils::delayedCallback(bindCallback([this] { act(); }),
                                                  BQUtils::getValue(_settings, "delay_to_spawn").asFloat()));
    }
}

void BQSkillTowerIceBlock::execAction()
{
    // A block already bought off is a dummy, so the end of the wait releases nothing while the
    // plane is on its way.
    if (_isDummy || _owner == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr) {
        if (scene->getQuickMenuOwner() == _owner) scene->hideQuickMenu();
        BQUnit* unit = scene->spawnUnitAtPosition(
            BQUtils::getValue(_settings, "unit").asString(), BQUtils::getValue(_settings, "path").asInt(),
            BQUtils::getValue(_settings, "subpath").asInt(), BQUtils::getValue(_settings, "node").asInt(),
            BQArmy::kEnemy, _owner->getPosition(), 0);
        BQSkillTrace::recordOn(this, "release", unit);
    }
    // Outside the scene check, so the block ends even when no unit could be spawned.
    finish();
}

void BQSkillTowerIceBlock::finish()
{
    // Only the current skill can finish, which makes a second call, or one for a block that never
    // started, do nothing.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return;
    // Held in a local so that the steps after the base finish do not rely on the member.
    BQGameObject* owner = _owner;
    BQSkill::finish();
    markDone();
    leaveSight(owner);
    owner->removeAllModifiers();
    stopLoopingSound();
}

void BQSkillTowerIceBlock::leaveSight(BQGameObject* owner)
{
    owner->setVisible(false);
    // Out of sight, the block is no longer the player's selection: its menu and its info panel go.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // The menu goes only if it belongs to this block; one opened for another tower stays.
        if (scene->getQuickMenuOwner() == owner) scene->hideQuickMenu();
        if (owner->isSelected()) scene->selectObject(nullptr);
    }
}

void BQSkillTowerIceBlock::markDone()
{
    // Ends the skill for good: update, execAction and levelUp all return early for a dummy. The
    // tower also stops being selectable.
    setDummy(true);
    if (_ownerTower != nullptr) _ownerTower->setCanBeSelected(false);
    removeAlertIcon();
}

void BQSkillTowerIceBlock::removeAlertIcon()
{
    // Only detached, not released, so it can be called at any time and repeatedly.
    if (_alertIcon != nullptr && _alertIcon->getParent() != nullptr) _alertIcon->removeFromParent();
}

void BQSkillTowerIceBlock::onOwnerRemoved()
{
    // The icon hangs in the GUI, not under the owner, so it would not leave with it.
    removeAlertIcon();
}

void BQSkillTowerIceBlock::levelUp()
{
    if (_isDummy || _owner == nullptr) return;
    // Comes before the plane: from here on a second purchase or the pending release has no effect.
    markDone();
    _owner->removeAllModifiers();
    BQSkillTrace::record(this, "removal");
    createPlane();
}

// The moment the plane is above the block: its share of the flight, which runs from one margin
// left of the screen to one margin right of it. With a width of 1024, a margin of 100, 3 seconds
// and the block at x 512, that is 3 * 612 / 1224 = 1.5 seconds. The distance is cut to whole
// units.
float BQSkillTowerIceBlock::dropTime(float designWidth) const
{
    if (_owner == nullptr) return 0.0f;
    const int over = static_cast<int>(_owner->getPosition().x + static_cast<float>(_planeMargin));
    return _planeTime * static_cast<float>(over) / (designWidth + 2.0f * static_cast<float>(_planeMargin));
}

void BQSkillTowerIceBlock::createPlane()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    playSoundEntry(ValueMap{{"id", Value("ice_snow_golem_plane")}});
    const float width = designSize().width;
    const float y = _owner->getPosition().y;
    BQGameObject* plane = frameObject(kPlaneFrame);
    if (plane == nullptr) return;
    plane->setAnchorPoint(_owner->getAnchorPoint());
    plane->setPosition(Vec2(-static_cast<float>(_planeMargin), y));
    scene->addToTop(plane, 0);
    // Constant speed is what dropTime assumes; an eased flight would drop the bomb beside the
    // block.
    plane->runAction(engine::Sequence::create(
        engine::MoveTo::create(_planeTime, Vec2(width + static_cast<float>(_planeMargin), y)),
        engine::RemoveSelf::create(), nullptr));
    // This timer runs on the plane, so it must fire before the plane removes itself, which holds
    // while the block lies left of the flight's end point.
    plane->runAction(BQUtils::delayedCallback(bindCallback([this] { dropBomb(); }), dropTime(width)));
}

void BQSkillTowerIceBlock::dropBomb()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const Vec2 block = _owner->getPosition();
    BQGameObject* bomb = frameObject(kBombFrame);
    if (bomb == nullptr) return;
    // Anchored at its bottom edge, so the bomb's tip and not its middle arrives at the block's
    // position.
    bomb->setAnchorPoint(Vec2(0.5f, 0.0f));
    bomb->setPosition(Vec2(block.x, kBombTop));
    scene->addToTop(bomb, 0);
    BQSkillTrace::record(this, "bomb");
    // Height over speed, so a block lower on the map is hit later. The ease changes the pace
    // within this time, not its length.
    const float fall = (kBombTop - block.y) / kBombSpeed;
    bomb->runAction(engine::Sequence::create(engine::EaseIn::create(engine::MoveTo::create(fall, block), 2.0f),
                                             engine::Hide::create(),
                                             engine::CallFunc::create(bindCallback([this] { bombHit(); })),
                                             engine::RemoveSelf::create(), nullptr));
}

void BQSkillTowerIceBlock::bombHit()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "hit");
    stopLoopingSound();
    // Ends the cracking loop, which would otherwise go on beneath the death animation.
    _owner->stopAllActions();
    // Bought before it cracked, the block was never the current skill: the finish leaves it as it is, faded.
    _owner->runAction(engine::Sequence::create(createOwnerAnimate("death"), engine::FadeOut::create(kFadeOut),
                                               engine::CallFunc::create(bindCallback([this] {
                                                   // For a block that was cracking, finish already
                                                   // hides it and the next line repeats that without
                                                   // further effect; for one that never started, finish
                                                   // returns early and the next line does the hiding.
                                                   finish();
                                                   if (_owner != nullptr) leaveSight(_owner);
                                               })),
                                               nullptr));
    playSoundEntry(ValueMap{{"id", Value("bomb_hit_sound")}});
    BQGameObject* explosion = BQGameObject::create();
    // The block's own ending is already scheduled, so only the explosion is lost here.
    if (explosion == nullptr || scene == nullptr) return;
    explosion->loadAnimations(kExplosionFile);
    explosion->setAnchorPoint(_owner->getAnchorPoint());
    explosion->setPosition(_owner->getPosition());
    explosion->setHeight(kExplosionHeight);
    scene->addToEntities(explosion, 0);
    engine::ActionInterval* run = explosion->createAnimate("run");
    if (run != nullptr) {
        explosion->runAction(engine::Sequence::create(run, engine::RemoveSelf::create(), nullptr));
    } else {
        // No sequence would remove the explosion object, so it is taken out directly.
        explosion->removeFromParent();
    }
}
