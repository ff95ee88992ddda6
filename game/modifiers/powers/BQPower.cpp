/*
 * Runs one power button of the level, from touch to effect to recovery. A touch either casts at
 * once or arms the button with BQTouchTarget, and onTouchTargetPosition then checks the tapped
 * point and casts. The cast goes through castEffect to the method for the button's type, and only
 * a cast that succeeded spends a use or starts the cooldown. Whether the button answers is kept in
 * _ready, which the count, the cooldown, and open and close all change through setReady; _closed
 * outlasts a cooldown that ends meanwhile.
 */
#include "game/modifiers/powers/BQPower.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionProgressTimer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQUISprites.h"
#include "game/gui/BQUITooltip.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/powers/BQCODizezuWrath.h"
#include "game/objects/BQCOAddModifier.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameSave.h"
#include "game/skills/BQSkillUnitSpawn.h"
#include "game/skills/heroes/BQSkillUltimate.h"
#include "game/map/BQUIUtils.h"

#include <algorithm>
#include <cmath>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kCaller = "BQPower";
const char* const kDoorAnimations = "powers_portrait_door_animations.plist";
constexpr int kUltimateUpgrade = 33;
// How far from the tap a unit or a tower may be and still count for "on_unit" and "on_tower".
constexpr float kTargetRange = 80.0f;
// A finger may slide this far off the button and still press it.
constexpr float kTouchSlack = 30.0f;
// The portrait lies lowest, the mask over it and the bar over both, so that the two can cover the
// portrait during a cooldown.
constexpr int kCooldownBarZ = -1;
constexpr int kMaskZ = -2;
constexpr int kPortraitZ = -3;
const char* const kTooltipFont = "Comic_Book.ttf";
constexpr int kTooltipSize = 20;

const Value& setting(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(settings, key);
}

// The fallback stands in for a missing setting alone: a setting that is there and false stays
// false, even where the fallback is true, as with "show_confirm".
bool flag(const ValueMap& settings, const char* key, bool fallback)
{
    const Value& value = setting(settings, key);
    return value.getType() == Value::Type::NONE ? fallback : value.asBool();
}

} // namespace

// The power is handed to the autorelease pool only after init succeeded; before that nobody else
// owns it, so a failed one is deleted directly. The caller gets null in both failing cases and has
// to add the power to a parent to keep it.
BQPower* BQPower::create(const std::string& key, const Vec2& position, const ValueMap& config, int level)
{
    auto* power = new (std::nothrow) BQPower();
    if (power == nullptr) return nullptr;
    if (!power->init(key, position, config, level)) {
        delete power;
        return nullptr;
    }
    power->autorelease();
    return power;
}

// The order of the steps matters: the enabled frame exists before setReady shows or hides it, and
// the cooldown bar and mask exist before the count can ask for them.
bool BQPower::init(const std::string& key, const Vec2& position, const ValueMap& config, int level)
{
    if (!BQGameObject::init(config, position)) return false;
    const ValueMap& settings = getSettings();
    _powerKey = key;
    _type = setting(settings, "type").asInt();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _buttonScale = BQUtils::getIPhoneSafeAreaScale();
    setScale(_buttonScale);
    setFrameNamed("power_frame_normal");
    const std::string enabled = setting(settings, "power_frame_enabled").asString();
    if (!enabled.empty()) {
        _enabledFrame = BQUISprites::create(enabled, kCaller);
        if (_enabledFrame != nullptr) {
            _enabledFrame->setAnchorPoint(Vec2());
            addChild(_enabledFrame);
        }
    }
    _level = level;
    _castOnTouch = flag(settings, "cast_on_touch", false);
    _powerUpIndex = BQGamePowerUps::getInstance()->getPowerUpIndex(setting(settings, "power_up_type").asString());
    _closed = flag(settings, "init_closed", false);
    // Only a power whose index is 0 gets a door; open and close work without one, just with no
    // animation to wait for.
    if (_powerUpIndex == 0) {
        _door = BQGameObject::create();
        if (_door != nullptr) {
            _door->loadAnimations(kDoorAnimations);
            _door->setAnimationFrame("run", 0);
            _door->setAnchorPoint(Vec2());
            addChild(_door);
        }
    }
    // Has to come before createCountLabel: a count of 0 makes the button not ready, and this line
    // would undo that.
    setReady(!_closed);
    _cooldown = readCooldown();
    // Exactly zero means no cooldown at all, which also keeps reduceCooldown from dividing by
    // zero.
    _hasCooldown = _cooldown != 0.0f;
    createCooldownBar();
    if (!flag(settings, "infinite", false)) createCountLabel();
    _portrait = BQUISprites::create(setting(settings, "power_portrait").asString(), kCaller);
    if (_portrait != nullptr) {
        _portrait->setAnchorPoint(Vec2());
        addChild(_portrait, kPortraitZ);
    }
    createListeners();
    return true;
}

// Most types take the "cooldown" setting as a plain number. The ultimate takes the value for the
// selected hero's skill level plus one, so a skill at level 2 asks for level 3, and an active
// upgrade multiplies the result. It is read once in init: a later change of level or upgrade does
// not reach a button already made.
float BQPower::readCooldown() const
{
    const Value& cooldown = setting(settingsOf(), "cooldown");
    if (_type != kHeroUltimate) return cooldown.asFloat();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const int hero = heroes->getHeroIndexByUnit(heroes->getSelectedHeroUnitName());
    const int level = heroes->getSkillLevel(hero, "ultimate");
    float seconds = BQUtils::getFloatForLevel(level + 1, cooldown);
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (upgrades->isUpgradeActive(kUltimateUpgrade)) seconds *= upgrades->getUltimatePowerMultiplier();
    return seconds;
}

void BQPower::createCooldownBar()
{
    const std::string mask = setting(getSettings(), "power_mask").asString();
    // One portrait needs its cover 2 points further left. The bar and the mask share the offset so
    // that they stay on top of each other.
    const Vec2 offset(mask == "power_reinforcement_portrait_0001.png" ? -2.0f : 0.0f, 0.0f);
    engine::Sprite* barSprite = BQUISprites::create(mask, kCaller);
    if (barSprite != nullptr) _cooldownBar = engine::ProgressTimer::create(barSprite);
    if (_cooldownBar != nullptr) {
        _cooldownBar->setType(engine::ProgressTimer::Type::BAR);
        _cooldownBar->setPercentage(100.0f);
        // The midpoint at the bottom and the vertical change rate make the bar drain downwards: at
        // 50 percent its lower half is left.
        _cooldownBar->setMidpoint(Vec2(0.5f, 0.0f));
        _cooldownBar->setBarChangeRate(Vec2(0.0f, 1.0f));
        _cooldownBar->setPosition(offset);
        _cooldownBar->setAnchorPoint(Vec2());
        _cooldownBar->setVisible(false);
        addChild(_cooldownBar, kCooldownBarZ);
    }
    // A second sprite of the same frame, which stays whole while the bar over it shrinks.
    _mask = BQUISprites::create(mask, kCaller);
    if (_mask != nullptr) {
        _mask->setPosition(offset);
        _mask->setAnchorPoint(Vec2());
        _mask->setVisible(false);
        addChild(_mask, kMaskZ);
    }
}

void BQPower::createCountLabel()
{
    // Set even when the label cannot be made: whether uses are spent must not depend on the text
    // being shown.
    _counted = true;
    _countLabel = engine::Label::createWithTTF("1", "fonts/Comic_Book.ttf", 16.0f, engine::Size::ZERO);
    if (_countLabel != nullptr) {
        _countLabel->setAlignment(engine::TextHAlignment::CENTER);
        _countLabel->setTextColor(engine::RGBAByteColor(255, 255, 255, 255));
        _countLabel->setPosition(Vec2(42.0f, 15.0f));
        _countLabel->enableOutline(engine::RGBAByteColor(0, 0, 0, 255), 2);
        addChild(_countLabel);
    }
    setCount(BQGamePowerUps::getInstance()->getPowerUpAmount(_powerUpIndex));
}

void BQPower::createListeners()
{
    engine::EventDispatcher* events = getEventDispatcher();
    // Other types, and an ultimate without this setting, are not closed by the hero's death.
    if (_type == kHeroUltimate && flag(getSettings(), "disable_on_dead", false)) {
        events->addEventListenerWithSceneGraphPriority(
            engine::EventListenerCustom::create("bq_event_unit_death",
                                                [this](engine::EventCustom* event) { onHeroDeath(event); }),
            this);
        events->addEventListenerWithSceneGraphPriority(
            engine::EventListenerCustom::create("bq_hero_respawn", [this](engine::EventCustom*) { onHeroRespawn(); }),
            this);
    }
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch that the button takes goes no further, so a tap on the button is not also a tap on
    // what lies beneath it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // Listeners tied to this node go away with it, so the lambdas do not call a button that is
    // gone.
    events->addEventListenerWithSceneGraphPriority(listener, this);
}

// The key names a setting, not a frame: "power_frame_normal" is looked up in the settings, and the
// name found there is kept and shown.
void BQPower::setFrameNamed(const std::string& key)
{
    _frameName = setting(getSettings(), key.c_str()).asString();
    BQUISprites::setFrame(this, _frameName, kCaller);
}

// Keeps the flag and the enabled frame in step, so _ready should not be set elsewhere. It checks
// neither _closed nor the count; that is left to the callers.
void BQPower::setReady(bool ready)
{
    _ready = ready;
    if (_enabledFrame != nullptr) _enabledFrame->setVisible(ready);
}

// --- Touches ---

bool BQPower::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    // The touch must start on the button itself; the slack of 30 points applies only to the moves
    // and the release. Refusing here also means that a button that is not ready sees nothing more
    // of this touch.
    if (!_ready || !isTouchInside(touch, event, false, false, 0.0f)) return false;
    BQUIUtils::pressScale(this, true, _buttonScale);
    return true;
}

void BQPower::onTouchMoved(engine::Touch* touch, engine::Event* event)
{
    if (isTouchInside(touch, event, false, false, kTouchSlack)) {
        BQUIUtils::pressScale(this, true, _buttonScale);
    } else {
        BQUIUtils::releaseScale(this, true, _buttonScale);
    }
}

void BQPower::onTouchEnded(engine::Touch* touch, engine::Event* event)
{
    // A finger that slid away has already had the button released by onTouchMoved.
    if (!isTouchInside(touch, event, false, false, kTouchSlack)) return;
    // Asked again, because the button may have stopped being ready while the finger was down, for
    // example when the hero died. The press animation then still plays.
    if (_ready) {
        BQTouchTarget* target = BQTouchTarget::getInstance();
        if (_castOnTouch) {
            // Whatever was armed before gives way first. There is no tapped point, so the cast
            // gets (0, 0), and isValidTarget is not asked.
            target->clear();
            cast(Vec2());
        } else if (_selected) {
            // A second tap on the armed power disarms it.
            showNormalFrame();
            target->clear();
        } else {
            showSelectedFrame();
            target->set(BQTouchTarget::kSpot, this, ValueMap());
            if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->hideWaveFlags();
        }
        hideTooltip();
    }
    BQUIUtils::playPressAnimation(this, "selection_sound", _buttonScale);
}

// --- Frames and the tutorial ---

bool BQPower::isTutorialHintPower() const
{
    // The hint belongs to the first use of one power: cast sets _used, and from then on this is
    // false even on the tutorial level.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->isTutorialLevel() && !BQGameSave::getInstance()->isTutorialViewed() &&
           _powerKey == "reinforcement_melee" && !_used;
}

void BQPower::showNormalFrame()
{
    setFrameNamed("power_frame_normal");
    if (_countLabel != nullptr) _countLabel->setVisible(true);
    if (_enabledFrame != nullptr) _enabledFrame->setVisible(_ready);
    if (_selected) {
        // Clearing the selection may already call onDeselected on this power, which is why
        // _selected is tested once more before calling it here.
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(nullptr);
        // Without a level the panel is not there to call back.
        if (_selected) onDeselected();
    }
    if (isTutorialHintPower()) BQGameTutorial::getInstance()->hideHandAndGlow();
}

void BQPower::showSelectedFrame()
{
    setFrameNamed("power_frame_selected");
    // Selecting may call onSelected in turn; the test on the next line keeps it from running
    // twice.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->selectObject(this);
    if (!_selected) onSelected();
    // The count and the enabled frame make room for the selected frame; showNormalFrame brings
    // them back.
    if (_countLabel != nullptr) _countLabel->setVisible(false);
    if (_enabledFrame != nullptr) _enabledFrame->setVisible(false);
    if (isTutorialHintPower()) {
        BQGameTutorial* tutorial = BQGameTutorial::getInstance();
        tutorial->hideHandAndGlow();
        tutorial->showReinforcementHint();
    }
}

ValueMap BQPower::getInfo()
{
    return ValueMap{{"basic_info", setting(getSettings(), "info")}};
}

// --- Targeting and casting ---

bool BQPower::onTouchTargetPosition(int /*kind*/, const Vec2& point, const ValueMap& /*params*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The point is checked before anything is made, so a refused tap has no effect but the error
    // mark, and false reports the refusal to the caller.
    if (!isValidTarget(point)) {
        if (scene != nullptr) scene->addCommonObjectToTop(point, "error_feedback");
        return false;
    }
    // A cast that made nothing is refused like a point that is not valid: the power waits for another tap.
    if (!cast(point)) {
        if (scene != nullptr) scene->addCommonObjectToTop(point, "error_feedback");
        return false;
    }
    if (scene != nullptr && flag(getSettings(), "show_confirm", true)) {
        scene->addCommonObjectToDecals(point, "confirm_feedback");
    }
    return true;
}

// Used twice: by isValidTarget for a tapped point and by castHeroUltimate for a cast on touch,
// which has no such check before it.
bool BQPower::isHeroAvailable() const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* hero = scene != nullptr ? scene->getHero() : nullptr;
    // A frozen hero (paused with its listeners) would not hear the ultimate's event.
    if (hero == nullptr || hero->isDead() || hero->isPaused() || !hero->isRunning()) return false;
    // Without an ultimate skill nothing hears the event: the cooldown would be spent for nothing.
    for (BQSkill* skill : hero->getSkills()) {
        if (dynamic_cast<BQSkillUltimate*>(skill) != nullptr) return true;
    }
    return false;
}

// Every condition switched on in the settings has to hold, and with none switched on any point
// will do. The conditions on the path, units and towers need the gameplay scene and fail without
// it.
bool BQPower::isValidTarget(const Vec2& point) const
{
    const ValueMap& settings = settingsOf();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (flag(settings, "on_path", false) && (scene == nullptr || !scene->isPositionOnPath(point))) return false;
    if (flag(settings, "on_unit", false)) {
        const int army = setting(settings, "on_unit_army").asInt();
        if (scene == nullptr || scene->findUnitAt(point, army, kTargetRange) == nullptr) return false;
    }
    if (flag(settings, "on_tower", false)) {
        if (scene == nullptr) return false;
        const engine::Vector<BQTower*> towers = scene->getTowers();
        const bool near = std::any_of(towers.begin(), towers.end(), [&point](BQTower* tower) {
            // The tower must be operational as well as near, and one such tower is enough.
            return tower->isOperational() && BQUtils::isInRangeBand(tower->getPosition(), point, 0.0f, kTargetRange);
        });
        if (!near) return false;
    }
    // The ultimate is only heard by a hero that is there and running.
    if (_type == kHeroUltimate && !isHeroAvailable()) return false;
    // An item that works on the units where it lands would be spent for nothing where it reaches none.
    if (flag(settings, "needs_units", false) && !reachesUnits(point)) return false;
    return true;
}

// Goes through the elements as castObjects would, with the same resolved settings and the same
// offset, but makes nothing. Two keys are known here; an element of another kind counts as
// reaching nobody, so a power with "needs_units" made only of other kinds is refused everywhere. A
// new kind that works on units has to be added here.
bool BQPower::reachesUnits(const Vec2& point) const
{
    const Value& object = setting(settingsOf(), "object");
    engine::ValueVector elements;
    // A single map and a list are brought into the same form, so that one loop serves both;
    // anything else leaves the list empty and the answer false.
    if (object.getType() == Value::Type::MAP) elements.push_back(object);
    if (object.getType() == Value::Type::VECTOR) elements = object.asValueVector();
    for (const Value& element : elements) {
        if (element.getType() != Value::Type::MAP) continue;
        // Resolving works on a copy, while the offset below is read from the element as it was
        // written.
        ValueMap description = element.asValueMap();
        const ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
        const std::string key = setting(config, "key").asString();
        const Value& offset = setting(element.asValueMap(), "offset_location");
        // The reach is measured from where the object would stand: a tap at (400, 300) with an
        // offset of (0, 50) asks about (400, 350).
        const Vec2 position =
            point + (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
        if (key == "add_modifiers" && BQCOAddModifier::reachesAnyUnit(config, position)) return true;
        if (key == "item_dizezu_wrath" && BQCODizezuWrath::reachesAnyUnit(config)) return true;
    }
    return false;
}

bool BQPower::cast(const Vec2& point)
{
    // A cast that made nothing spends nothing.
    if (!castEffect(point)) return false;
    // A counted power leaves its cooldown to spendUse, which starts one only while uses remain. An
    // infinite power goes straight to the cooldown, if it has one.
    if (_counted) {
        spendUse();
    } else if (_hasCooldown) {
        startCooldown(_cooldown, 100.0f);
    }
    _used = true;
    return true;
}

// The result decides whether the power is spent, so each branch must return false when it made
// nothing; an unknown type does the same and logs it.
bool BQPower::castEffect(const Vec2& point)
{
    switch (_type) {
    case kUnit:
        return castUnit(point);
    case kSquad:
        if (BQSquad::create(point, getSettings()) != nullptr) return true;
        engine::log("ERROR: BQPower %s: the squad could not be made", _powerKey.c_str());
        return false;
    case kObjects:
        return castObjects(point);
    case kProjectile:
        return castProjectile(point);
    case kHeroUltimate:
        return castHeroUltimate(point);
    default:
        engine::log("ERROR: BQPower %s: unknown type %d", _powerKey.c_str(), _type);
        return false;
    }
}

bool BQPower::castUnit(const Vec2& point)
{
    const std::string key = setting(getSettings(), "unit").asString();
    // The presence of the setting is tested, not its value, so an explicit 0 is kept and only a
    // missing one becomes 1.
    const int army = getSettings().count("army_type") != 0 ? setting(getSettings(), "army_type").asInt() : 1;
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(key, point, nullptr, army, 0, 0, 1);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Both are needed: without a scene the unit would have nowhere to go, and the cast reports
    // failure instead of spending a use.
    if (unit == nullptr || scene == nullptr) {
        engine::log("ERROR: BQPower %s: the unit \"%s\" could not be made", _powerKey.c_str(), key.c_str());
        return false;
    }
    unit->setReturnToPathPending(true);
    unit->returnToPath(25, 0, false, 50, false, false);
    scene->addEntity(unit, nullptr);
    // Started last, when the unit is already in the scene; units without a "spawn" skill go
    // without this step.
    if (auto* spawn = dynamic_cast<BQSkillUnitSpawn*>(unit->getSkill("spawn"))) spawn->start();
    return true;
}

// A list counts as cast when at least one of its elements was made. With three elements of which
// one fails, the other two are in the level and the use is spent.
bool BQPower::castObjects(const Vec2& point)
{
    const Value& object = setting(getSettings(), "object");
    if (object.getType() == Value::Type::MAP) return castObject(object.asValueMap(), point);
    bool made = false;
    if (object.getType() == Value::Type::VECTOR) {
        for (const Value& element : object.asValueVector()) {
            // The call stands before made is set and not behind a test of it, so a first success
            // does not keep the later elements from being cast.
            if (element.getType() == Value::Type::MAP && castObject(element.asValueMap(), point)) made = true;
        }
    }
    if (!made) engine::log("ERROR: BQPower %s: no object could be made", _powerKey.c_str());
    return made;
}

bool BQPower::castObject(const ValueMap& element, const Vec2& point)
{
    ValueMap description = element;
    const ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
    BQCommonObjectFactory* factory = BQCommonObjectFactory::getInstance();
    const std::string key = setting(config, "key").asString();
    // A plain level object does nothing where it is cast: a power made of one would be spent for nothing.
    if (!factory->hasCreator(key)) {
        engine::log("ERROR: BQPower %s: no kind of level object has the key \"%s\"", _powerKey.c_str(), key.c_str());
        return false;
    }
    const Value& offset = setting(element, "offset_location");
    const Vec2 position =
        point + (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
    // The offset moves the object but not its target, which stays at the tapped point.
    BQCommonObject* object = factory->create(config, position, BQTarget::create(point, false), nullptr);
    // The layer name comes from the element itself, not from the resolved settings. Without a
    // layer the object is not added and the element counts as not made.
    engine::Node* layer = BQUtils::getGameplayLayer(setting(element, "layer").asString());
    if (object == nullptr || layer == nullptr) return false;
    layer->addChild(object);
    return true;
}

bool BQPower::castProjectile(const Vec2& point)
{
    const Value& description = setting(getSettings(), "proyectile");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (description.getType() != Value::Type::MAP || scene == nullptr) {
        engine::log("ERROR: BQPower %s: no projectile to fire", _powerKey.c_str());
        return false;
    }
    Vec2 target = point;
    // With this setting the projectile aims at a path node near the tap rather than at the tap; it
    // still starts from the tapped point.
    if (flag(description.asValueMap(), "destiny_center_path", false)) {
        const bqDataPath node = scene->findNearestPathNode(point, 10.0f, false, 25, false, true);
        // Without any legal path node the tapped point is the aim.
        if (node.pathIndex >= 0 && node.nodeIndex >= 0) {
            target = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
        }
    }
    BQBullet* bullet = BQBulletFactory::getInstance()->create(description.asValueMap(), point,
                                                              BQTarget::create(target, false), nullptr, _level);
    if (bullet == nullptr) {
        engine::log("ERROR: BQPower %s: the projectile could not be made", _powerKey.c_str());
        return false;
    }
    scene->addToTop(bullet, 0);
    return true;
}

bool BQPower::castHeroUltimate(const Vec2& point)
{
    // A cast on touch skips the target check: no hero to hear the call spends nothing either.
    if (!isHeroAvailable()) {
        engine::log("BQPower %s: no hero with an ultimate to hear the call", _powerKey.c_str());
        return false;
    }
    // The event carries a bare pointer to this local copy. It is valid during the dispatch alone,
    // so a listener has to copy the point and not keep the address.
    Vec2 tapped = point;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_hero_ultimate", &tapped);
    return true;
}

// --- Uses and cooldowns ---

void BQPower::setCount(int count)
{
    _count = count;
    if (_countLabel != nullptr) _countLabel->setString(std::to_string(count));
    // Only zero changes the state: the button stops being ready and is covered. A higher count
    // just updates the text and does not make the button ready again.
    if (count != 0) return;
    setReady(false);
    if (_cooldownBar != nullptr) _cooldownBar->setVisible(true);
    if (_mask != nullptr) _mask->setVisible(true);
}

// The stored amount and the number on the button go down together, the latter not below 0.
void BQPower::spendUse()
{
    BQGamePowerUps::getInstance()->addPowerUpAmount(_powerUpIndex, -1);
    setCount(std::max(0, _count - 1));
    // With 3 uses the cast leaves 2 and the cooldown starts. With 1 it leaves 0, and no cooldown
    // may start, because its end would make an empty power ready again.
    if (_hasCooldown && _count >= 1) startCooldown(_cooldown, 100.0f);
}

void BQPower::startCooldown(float seconds, float fromPercent)
{
    // Comes before setReady, since the normal frame shows the enabled frame while _ready still
    // holds; the next line then hides it.
    showNormalFrame();
    setReady(false);
    if (_cooldownBar == nullptr) {
        engine::log("ERROR: BQPower %s: no cooldown bar", _powerKey.c_str());
        return;
    }
    _cooldownBar->setVisible(true);
    if (_mask != nullptr) _mask->setVisible(true);
    // An older cooldown still running would make the power ready early.
    _cooldownBar->stopAllActions();
    // The bar held the old sequence and has just dropped it, so the pointer must not be used any
    // more.
    _runningCooldown = nullptr;
    // No time left ends the cooldown on the spot, with the same sound and frame as a full one;
    // reduceCooldown relies on this.
    if (seconds <= 0.0f) {
        _cooldownBar->setPercentage(0.0f);
        onCooldownFinished();
        return;
    }
    _cooldownBar->setPercentage(fromPercent);
    // The pointer is not retained: the running bar keeps the sequence alive, and the pointer is
    // cleared when the sequence ends or is stopped here.
    _runningCooldown =
        engine::Sequence::create(engine::ProgressFromTo::create(seconds, fromPercent, 0.0f),
                                 engine::CallFunc::create([this] { onCooldownFinished(); }), nullptr);
    _cooldownBar->runAction(_runningCooldown);
}

void BQPower::onCooldownFinished()
{
    // A power closed during its cooldown stays unusable when the time is up; open makes it ready
    // later.
    if (!_closed) setReady(true);
    if (_cooldownBar != nullptr) _cooldownBar->setVisible(false);
    if (_mask != nullptr) _mask->setVisible(false);
    _runningCooldown = nullptr;
    BQGameSoundEngine::getInstance()->playSound("power_refresh");
    showNormalFrame();
}

// Taken from the running action and not from the bar's percentage; with no cooldown running it is
// 0.
float BQPower::getCooldownLeft() const
{
    if (_runningCooldown == nullptr) return 0.0f;
    return std::max(0.0f, _runningCooldown->getDuration() - _runningCooldown->getElapsed());
}

// Shortens the running cooldown by starting a new one with less time. The guard leaves alone a
// power that is ready, closed or has no cooldown running, where a restart would block it or play
// the refresh sound for nothing.
void BQPower::reduceCooldown(int seconds)
{
    if (_runningCooldown == nullptr || _ready || !_hasCooldown || _closed) return;
    // What is left of the running action, not of a bar that started full.
    const float remaining = getCooldownLeft();
    // The part of a second is dropped too: 25.7 s left and a reduction of 5 give 20 s. A reduction
    // larger than what is left gives 0, which ends the cooldown at once.
    const float left = std::max(0.0f, std::floor(remaining) - static_cast<float>(seconds));
    // The bar restarts at the share of the full cooldown that is left, so it drains at its usual
    // speed: 20 s of a 40 s cooldown start at 50 percent.
    startCooldown(left, 100.0f * left / _cooldown);
}

// --- Opening and closing ---

void BQPower::open()
{
    // Opening an open power does nothing, so the door does not run and the notification does not
    // show a second time.
    if (!_closed) return;
    _closed = false;
    if (_door != nullptr) {
        _door->setVisible(true);
        // A closing animation may still be running on the door and would play against this one.
        _door->stopAllActions();
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (engine::ActionInterval* run = _door->createAnimate("run")) steps.pushBack(run);
        // With a door the power becomes ready only after the animation, followed by the tooltip,
        // and the door hides last.
        steps.pushBack(engine::CallFunc::create([this] { setReady(true); }));
        steps.pushBack(engine::CallFunc::create([this] { showNewPowerTooltip(); }));
        steps.pushBack(engine::Hide::create());
        _door->runAction(engine::Sequence::create(steps));
    } else {
        setReady(true);
    }
    const Value& notification = setting(getSettings(), "notification");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (notification.getType() == Value::Type::MAP && scene != nullptr) {
        const Value& level = setting(notification.asValueMap(), "show_level");
        // The notification is tied to one level; without a "show_level" it is not shown here at
        // all.
        if (level.getType() != Value::Type::NONE && level.asInt() == scene->getLevel()) {
            BQNotificationController::getInstance()->showNotification(_powerKey, BQNotificationController::kSpecial);
        }
    }
}

void BQPower::close()
{
    _closed = true;
    if (_door != nullptr) {
        // This also cancels an opening still under way, whose last steps would otherwise make the
        // closed power ready.
        _door->stopAllActions();
        _door->setVisible(true);
        if (engine::ActionInterval* run = _door->createAnimate("run")) _door->runAction(run->reverse());
    }
    setReady(false);
}

// The event comes for units of every kind, so the hero is picked out here. The user data is cast
// unchecked: whoever sends this event has to pass a BQUnit or null.
void BQPower::onHeroDeath(engine::EventCustom* event)
{
    auto* unit = static_cast<BQUnit*>(event->getUserData());
    if (unit != nullptr && unit->isHero()) close();
}

void BQPower::onHeroRespawn()
{
    open();
    // Usable at once, during the door's animation and over an older cooldown still running.
    setReady(true);
}

// --- Tooltip ---

void BQPower::showNewPowerTooltip()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The tooltip belongs to the tutorial level and to the three powers named below; the others
    // open without it.
    if (scene == nullptr || !scene->isTutorialLevel()) return;
    if (_powerKey != "reinforcement_melee" && _powerKey != "power_hero_ultimate" && _powerKey != "power_soul_impact") {
        return;
    }
    BQLayerGUI* gui = scene->getGUILayer();
    BQPowerController* powers = gui != nullptr ? gui->getPowerController() : nullptr;
    // The tooltips of the other powers go first, so that two of them do not overlap; this power's
    // own older one follows on the next line.
    if (powers != nullptr) powers->hideTooltips();
    hideTooltip();
    const Vec2 arrow(46.0f, -100.0f);
    _tooltip = BQUITooltip::create(Vec2(67.0f, 117.0f), "tutorial_power_tooltip", engine::Size(150.0f, 100.0f),
                                   Vec2(0.5f, 0.0f), BQLocalization::translate("NEW_POWER", ""), kTooltipFont,
                                   kTooltipSize, 13.0f, 13.0f, engine::RGBByteColor(70, 55, 48), 1, arrow, 1);
    if (_tooltip == nullptr) return;
    addChild(_tooltip);
    // A panel that does not show the powers at the moment must not have a tooltip hanging over it;
    // setTooltipShown changes this later.
    _tooltip->setVisible(powers == nullptr || powers->isReinforcementPowerShown());
    _tooltip->placeArrowTowards(arrow, 4);
    // A slow pulse between full size and 93 percent, about 0.67 s a round, which lasts until the
    // tooltip is removed.
    _tooltip->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.333f, 0.93f), engine::ScaleTo::create(0.333f, 1.0f), nullptr)));
}

// The text, font and size have to be the ones showNewPowerTooltip uses, or the fonts prepared here
// are not those the tooltip needs.
void BQPower::prepareNewPowerTooltip(BQLevelFonts& fonts)
{
    BQUITooltip::prepareFonts(BQLocalization::translate("NEW_POWER", ""), kTooltipFont, kTooltipSize, fonts);
}

void BQPower::setTooltipShown(bool shown)
{
    if (_tooltip != nullptr) _tooltip->setVisible(shown);
}

void BQPower::hideTooltip()
{
    if (_tooltip == nullptr) return;
    BQUITooltip* tooltip = _tooltip;
    // Forgotten before it hides: a second call, or setTooltipShown, then leaves the disappearing
    // tooltip alone, and a new one can be made meanwhile. The callback works on the local copy of
    // the pointer.
    _tooltip = nullptr;
    tooltip->hide(true, [tooltip] { tooltip->removeFromParentAndCleanup(true); });
}

// The first state that fits wins, so a closed power reports "closed" even while its cooldown runs.
std::string BQPower::getStateName() const
{
    if (_closed) return "closed";
    if (_counted && _count == 0) return "spent";
    // Both are asked, because a hero's return can make the power ready over a cooldown still
    // running; it then counts as selected or ready.
    if (_runningCooldown != nullptr && !_ready) return "cooling";
    if (_selected || BQTouchTarget::getInstance()->isTarget(const_cast<BQPower*>(this))) return "selected";
    // A power that is not ready for any other reason, such as a door still opening, is also
    // reported as "cooling".
    return _ready ? "ready" : "cooling";
}
