// BQUnit: what a unit shows besides its animation: the health bar, shadow and levitation, selection by
// touch, the reference points of hits, heads, pops and deaths, blood, and the info panel's map.
#include "game/entities/BQUnit.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventTouch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnitSelector.h"
#include "game/entities/BQTower.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQGameTutorial.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kLevitationShadowEase = 2.0f;
// Pop words appear this far above the head.
constexpr float kPopLift = 10.0f;

// Returns a reference, not a copy: the static empty map keeps it valid for values that are not
// maps, while a real map lives only as long as the value passed in.
const ValueMap& mapOf(const Value& value)
{
    static const ValueMap empty;
    return value.getType() == Value::Type::MAP ? value.asValueMap() : empty;
}

// Entries already in info are overwritten, so the map merged last wins.
void mergeInto(ValueMap& info, const ValueMap& entries)
{
    for (const auto& entry : entries) info[entry.first] = entry.second;
}

} // namespace

// --- Health bars ---

void BQUnit::createLifeBar()
{
    const Value& bar = BQUtils::getValue(_settings, "life_bar");
    if (bar.getType() == Value::Type::MAP) {
        const ValueMap& config = bar.asValueMap();
        const int x = BQUtils::getValue(config, "x").asInt();
        const int y = BQUtils::getValue(config, "y").asInt();
        // A second call replaces the bar instead of stacking another on the unit.
        if (_lifeBar != nullptr) _lifeBar->removeFromParentAndCleanup(true);
        _lifeBar = BQHealthBar::create(
            BQUtils::getOffsetFromAnchor(this, Vec2(static_cast<float>(x), static_cast<float>(y))), _maxHealth, _health,
            BQUtils::getValue(config, "size").asInt(), mapOf(BQUtils::getValue(config, "custom_size")));
        // Kept so that lifeBarX can mirror the bar each time the unit turns.
        _lifeBarOffsetX = x;
        if (_lifeBar != nullptr) addChild(_lifeBar);
    }
    // Independent of the small bar: a unit may have both, either or neither.
    const Value& boss = BQUtils::getValue(_settings, "life_bar_boss");
    if (boss.getType() == Value::Type::MAP) {
        const ValueMap& config = boss.asValueMap();
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        // The bar starts centred and 86 above the top of the visible area: with a visible size of
        // 960 by 640 that is (480, 726).
        _bossLifeBar = BQHealthBarBoss::create(Vec2(visible.width * 0.5f, visible.height + 86.0f), _maxHealth, _health,
                                               BQUtils::getValue(config, "name").asString(),
                                               BQUtils::getValue(config, "icon_name").asString(),
                                               BQUtils::getValue(config, "animated").asBool());
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (_bossLifeBar != nullptr && scene != nullptr) {
            // The boss bar belongs to the scene's display and is not a child of the unit, so it
            // does not move with it.
            scene->addBossHealthBar(_bossLifeBar, BQUtils::getValue(config, "intro_anim").asBool());
        }
    }
}

void BQUnit::onHealthChanged()
{
    if (_lifeBar != nullptr) _lifeBar->setValue(_health);
    if (_bossLifeBar != nullptr) _bossLifeBar->setValue(_health);
    if (_heroPortrait != nullptr) _heroPortrait->updateHealthBar();
}

// Passes the maximum and the current health together, so the bars never show the new value against
// the old maximum.
void BQUnit::onMaxHealthChanged()
{
    if (_lifeBar != nullptr) _lifeBar->setMaxValue(_maxHealth, _health);
    if (_bossLifeBar != nullptr) _bossLifeBar->setMaxValue(_maxHealth, _health);
    if (_heroPortrait != nullptr) _heroPortrait->updateHealthBar();
}

void BQUnit::createHeroPortrait()
{
    _heroPortrait = BQHeroPortrait::create(this);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_heroPortrait != nullptr && scene != nullptr) scene->setHeroPortrait(_heroPortrait);
}

// Gives the bar's x inside the unit: a configured offset of 5 becomes -5 when flipped, before it
// is converted from the anchor.
float BQUnit::lifeBarX(bool flipped)
{
    const float offset = static_cast<float>(flipped ? -_lifeBarOffsetX : _lifeBarOffsetX);
    return BQUtils::getOffsetFromAnchor(this, Vec2(offset, 0.0f)).x;
}

void BQUnit::flipX(bool flipped)
{
    // The bar is moved to the mirrored side by hand; the base class then flips the unit itself.
    if (_lifeBar != nullptr) _lifeBar->setPositionX(lifeBarX(flipped));
    BQGameObject::flipX(flipped);
}

// --- Shadow and levitation ---

void BQUnit::createShadow()
{
    const Value& config = BQUtils::getValue(_settings, "shadow");
    if (config.getType() != Value::Type::MAP) return;
    const ValueMap& shadow = config.asValueMap();
    _shadow = BQGameObject::create();
    if (_shadow == nullptr) return;
    _shadow->setSpriteFrame(BQUtils::getValue(shadow, "sprite").asString());
    // The anchor is settled in steps, the later ones winning: the unit's own for layered
    // animations or zero for others, then the "anchor" entry, and last the centre for units that
    // have a "height".
    _shadow->setAnchorPoint(_animationKind == kLayered ? getAnchorPoint() : Vec2());
    const Value& anchor = BQUtils::getValue(shadow, "anchor");
    if (anchor.getType() == Value::Type::MAP) _shadow->setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
    // The negative order draws the shadow behind the unit.
    addChild(_shadow, -1);
    if (BQUtils::getValue(_settings, "height").getType() == Value::Type::NONE) return;
    _shadow->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The shadow is a child, so it must be lowered by the unit's height to stay on the ground: at
    // height 40 it sits 40 below the anchor. Without _shadowFollowsHeight it stays at the anchor.
    const float y = _shadowFollowsHeight ? -getHeight() : 0.0f;
    _shadow->setPosition(BQUtils::getOffsetFromAnchor(this, Vec2(0.0f, y)));
}

// Repeats the placing of createShadow for the present height; needed whenever the height changes,
// or the shadow would rise with the unit.
void BQUnit::updateShadowPosition()
{
    if (_shadowFollowsHeight && _shadow != nullptr) {
        _shadow->setPosition(BQUtils::getOffsetFromAnchor(this, Vec2(0.0f, -getHeight())));
    }
}

void BQUnit::showShadow()
{
    if (_shadow != nullptr) _shadow->setVisible(true);
}

void BQUnit::hideShadowOnDeath()
{
    if (_shadow == nullptr) return;
    const Value& keep = BQUtils::getValue(mapOf(BQUtils::getValue(_settings, "shadow")), "hide_on_death");
    // Hiding is the default: the shadow stays only when "hide_on_death" is present and false.
    if (keep.getType() != Value::Type::NONE && !keep.asBool()) return;
    _shadow->setVisible(false);
}

void BQUnit::startLevitate()
{
    const Value& config = BQUtils::getValue(_settings, "levitate");
    if (config.getType() != Value::Type::MAP) return;
    const ValueMap& levitate = config.asValueMap();
    const float duration = BQUtils::getValue(levitate, "duration").asFloat();
    // A missing "up" or "down" is read from an empty map instead of stopping the levitation.
    startLevitation(BQUtils::getVec2(mapOf(BQUtils::getValue(levitate, "up"))),
                    BQUtils::getVec2(mapOf(BQUtils::getValue(levitate, "down"))), duration);
    if (_shadow == nullptr) return;
    const float scale = BQUtils::getValue(levitate, "scale_shadow").asFloat();
    // Each half lasts as long as the duration given to startLevitation. With a duration of 1 and
    // "scale_shadow" of 0.2, the shadow grows to 1.2 in one second, shrinks to 0.8 in the next and
    // repeats.
    _shadow->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseInOut::create(engine::ScaleTo::create(duration, 1.0f + scale), kLevitationShadowEase),
        engine::EaseInOut::create(engine::ScaleTo::create(duration, 1.0f - scale), kLevitationShadowEase), nullptr)));
}

// --- Selection ---

void BQUnit::handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    // Touches select units only while the tutorial's current step is -1.
    if (BQGameTutorial::getInstance()->getCurrentStep() != -1) return;
    // A unit at zero health can still be selected when it is immortal.
    if (!_canBeSelected || (_health <= 0 && !_immortal) || !canBeTouched()) return;
    // Only the first touch counts; further fingers are ignored.
    if (touches.empty() || !isTouchInside(touches.front(), event, true, true, 0.0f)) return;
    if (!modifiersAllowTouch()) return;
    select();
}

// A member of a movable squad passes the selection on to the squad; otherwise the scene selects
// this unit alone.
void BQUnit::select()
{
    if (_squad != nullptr && _squad->canBeMoved()) {
        _squad->select();
        return;
    }
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(this);
}

void BQUnit::onSelected()
{
    // An invisible unit gets neither the marker nor the _selected flag.
    if (!isVisible()) return;
    showSelection();
    _selected = true;
}

void BQUnit::onDeselected()
{
    hideSelection();
    _selected = false;
}

void BQUnit::showSelection()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The parent test keeps a marker that is already shown from being added twice.
    if (_selector != nullptr && _selector->getParent() == nullptr && scene != nullptr) scene->addToDecals(_selector);
    // A tower with a rally action moves its soldiers itself.
    const bool ownMoves = _tower == nullptr || !_tower->hasRallyAction();
    // Rally and free walkers go straight into move mode: the next point touched is meant for this
    // unit.
    if ((_walkType == kRallyWalker || _walkType == kFreeWalker) && ownMoves && canBeMoved()) {
        BQTouchTarget::getInstance()->set(BQTouchTarget::kPoint, this, ValueMap());
    }
    // After the move mode: a wait begun again ends the old one first, which takes the frame away.
    if (_heroPortrait != nullptr) _heroPortrait->showSelectedFrame();
}

void BQUnit::hideSelection()
{
    // Taking the marker out of the scene does not destroy it, since setSelector holds a reference;
    // it can be shown again.
    if (_selector != nullptr && _selector->getParent() != nullptr) _selector->removeFromParent();
    if (_heroPortrait != nullptr) _heroPortrait->hideSelectedFrame();
}

// Ends only the portrait's frame; the marker and _selected stay as they are.
void BQUnit::onTouchTargetEnded()
{
    if (_heroPortrait != nullptr) _heroPortrait->hideSelectedFrame();
}

void BQUnit::createSelector()
{
    const Value& selector = BQUtils::getValue(_settings, "selector");
    if (selector.getType() == Value::Type::MAP) setSelector(BQUnitSelector::create(selector.asValueMap(), this));
}

// Takes a reference to the new marker and drops the old one, which is first removed from the
// scene. Passing null just lets the old one go.
void BQUnit::setSelector(engine::Node* selector)
{
    if (selector == _selector) return;
    if (selector != nullptr) selector->retain();
    if (_selector != nullptr) {
        if (_selector->getParent() != nullptr) _selector->removeFromParent();
        _selector->release();
    }
    _selector = selector;
}

// --- Reference points ---

Vec2 BQUnit::getHitPosition()
{
    // The offset is added as it stands, whichever way the unit faces; the same holds for
    // getHeadPosition.
    return getFloorPosition() + _hitPosition;
}

Vec2 BQUnit::getHeadPosition()
{
    return getFloorPosition() + _headPosition;
}

// Mirrors x with the unit and converts from its anchor, so the result is relative to the unit and
// not a place in the scene.
Vec2 BQUnit::getMirroredHeadPosition()
{
    const float x = isFlippedX() ? -_headPosition.x : _headPosition.x;
    return BQUtils::getOffsetFromAnchor(this, Vec2(x, _headPosition.y));
}

// The x is always the unit's own. With the unit at y 200 and a fixed head y of 45, the word
// appears at 255; without "pop_position_fixed" the head's y is first converted from the anchor.
Vec2 BQUnit::getPopPosition()
{
    const bool fixed = BQUtils::getValue(_pristineSettings, "pop_position_fixed").asBool();
    const float head = fixed ? _headPosition.y : getMirroredHeadPosition().y;
    return Vec2(getPositionX(), getPositionY() + kPopLift + head);
}

// Unlike the head, this is a place in the unit's parent: an offset of (8, 3) on a flipped unit at
// (100, 50) gives (92, 53).
Vec2 BQUnit::getDeathPosition()
{
    const float x = isFlippedX() ? -_deathPosition.x : _deathPosition.x;
    return getPosition() + Vec2(x, _deathPosition.y);
}

// --- Blood ---

void BQUnit::createBloodDecal()
{
    const Value& type = BQUtils::getValue(_settings, "blood_decal_type");
    // Without a decal type the unit leaves no blood on the ground.
    if (type.getType() == Value::Type::NONE) return;
    ValueMap config = BQGameSettings::getInstance()->getCommonSettings("decal_blood", 1);
    config["subtype"] = Value(type.asString());
    BQCommonObject* decal = BQCommonObjectFactory::getInstance()->create(config, getPosition(), nullptr, nullptr);
    BQCommonObject::placeOrDiscard(decal, BQUtils::getGameplayLayer("decals"), 0, "BQUnit::createBloodDecal");
}

// Takes the map by value because two keys are written into it; the caller's map stays unchanged.
// The effect starts at the hit position, in the layer named by the map.
void BQUnit::spawnBloodFx(ValueMap fx)
{
    fx["subtype"] = Value(_bloodType);
    fx["subtype_default"] = Value("red");
    BQCommonObject* blood = BQCommonObjectFactory::getInstance()->create(fx, getHitPosition(), nullptr, nullptr);
    BQCommonObject::placeOrDiscard(blood, BQUtils::getGameplayLayer(BQUtils::getValue(fx, "layer").asString()), 0,
                                   "BQUnit::spawnBloodFx");
}

// --- Info panel ---

ValueMap BQUnit::getInfo()
{
    ValueMap info;
    std::string mergeKey;
    const Value& basic = BQUtils::getValue(_pristineSettings, "info");
    if (basic.getType() == Value::Type::MAP) {
        // A copy, so the pristine settings are never altered by the texts put in below.
        ValueMap basicInfo = basic.asValueMap();
        // The translation is looked up once and kept; a name that is already set is shown instead
        // of the configured one.
        if (_displayName.empty()) {
            _displayName = BQLocalization::translate(BQUtils::getValue(basicInfo, "display_name").asString(), "");
        }
        basicInfo["display_name"] = Value(_displayName);
        mergeKey = BQUtils::getValue(basicInfo, "merge_unit_info").asString();
        info["basic_info"] = Value(basicInfo);
    }
    if (_skulls > 0) info["skulls"] = Value(_skulls);
    if (_respawnSkill != nullptr) mergeInto(info, _respawnSkill->getInfo());
    // The main skill comes after the respawn skill and overwrites its entries of the same name.
    if (BQSkill* main = getMainSkill()) mergeInto(info, main->getInfo());
    if (!mergeKey.empty()) {
        // The first unit of that name in _units lends its own info; when none is there, the info
        // stays as it is.
        for (BQUnit* unit : _units) {
            if (unit->getName() != mergeKey) continue;
            info = BQUtils::mergeValueMap(unit->getInfo(), info);
            break;
        }
    }
    // Written after the merge, so this unit's health and armor replace those of the unit merged
    // in. Without a maximum health, no health of its own is shown.
    if (_maxHealth > 0) {
        info["health"] = Value(_health);
        info["healthString"] = Value(_maxHealth);
        info["initHealth"] = Value(_maxHealth);
    }
    info["armor_0"] = Value(_armor);
    info["armor_1"] = Value(_magicArmor);
    return info;
}
