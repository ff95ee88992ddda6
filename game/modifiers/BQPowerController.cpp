/*
 * Builds two strips of buttons and passes requests on to the powers standing on them. init sets
 * the scale, makes the strips and then fills them, each step using what the one before left. Both
 * strips start below their shown place and come in through slide, which keeps a show and a hide
 * flag for each strip, so that a repeat is dropped and a reversal takes over at once. The powers
 * of both strips share one list, so calls such as openPowers reach main powers and power-ups
 * alike.
 */
#include "game/modifiers/BQPowerController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQUISprites.h"
#include "game/map/BQUIUtils.h"
#include "game/modifiers/powers/BQPower.h"
#include "game/progress/BQGameSave.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kCaller = "BQPowerController";
constexpr int kMainFlags = 5;
constexpr int kPowerUpFlags = 6;
constexpr float kShowSeconds = 0.25f;
constexpr float kHideSeconds = 0.2f;
// On a notched phone every main power sits this much further left.
constexpr float kNotchShift = 25.0f;

// The first index is 1 on a phone with a safe area and 0 elsewhere; the second is the place on the
// strip, from left to right.
const Vec2 kMainPositions[2][3] = {{Vec2(45, 46), Vec2(125, 46), Vec2(205, 46)},
                                   {Vec2(20, 14), Vec2(89, 14), Vec2(158, 14)}};
const Vec2 kSlotPositions[2][3] = {{Vec2(46, 47), Vec2(126, 47), Vec2(206, 47)},
                                   {Vec2(94, 17), Vec2(164, 17), Vec2(234, 17)}};

// A missing or mistyped setting becomes an empty map, which addPower and addPowerUpSlot test for.
// It is static because a reference is returned.
const ValueMap& mapOf(const Value& value)
{
    static const ValueMap kEmpty;
    return value.getType() == Value::Type::MAP ? value.asValueMap() : kEmpty;
}

} // namespace

// The result is autoreleased, so a caller that wants to keep it must retain it; null when
// allocation or init fails.
BQPowerController* BQPowerController::create()
{
    auto* controller = new (std::nothrow) BQPowerController();
    if (controller == nullptr) return nullptr;
    if (!controller->init()) {
        delete controller;
        return nullptr;
    }
    controller->autorelease();
    return controller;
}

BQPowerController::~BQPowerController()
{
    // Matches the retain made when each power was put in the list.
    for (BQPower* power : _powers) power->release();
    for (engine::Sprite* holder : {_mainHolder, _powerUpHolder}) {
        if (holder == nullptr) continue;
        // Its slide's last call reaches into this controller.
        holder->stopAllActions();
        holder->release();
    }
}

bool BQPowerController::init()
{
    // Must come before createHolders, which uses the scale for both the offsets and the sprites.
    _buttonScale = buttonScaleFor(BQUtils::getScreenDiagonalInches());
    _mainShowRunning = _powerUpShowRunning = _mainHideRunning = _powerUpHideRunning = false;
    createHolders();
    createPowers();
    return true;
}

void BQPowerController::record(const std::string& call)
{
    engine::log("BQPowerController: %s", call.c_str());
    _calls.push_back(call);
}

// --- Strips and powers ---

void BQPowerController::createHolders()
{
    const bool notched = BQUtils::isIPhoneWithSafeArea();
    // The offset shrinks with the strip: 108 at a scale of 0.9 gives 97.2. The shown place is
    // written to the last argument for slide to use later.
    _mainHolder = createHolder(Vec2((notched ? 100.0f : 108.0f) * _buttonScale, 0.0f), kMainFlags, _mainShownPosition);
    _powerUpHolder =
        createHolder(Vec2((notched ? 250.0f : 255.0f) * _buttonScale, 0.0f), kPowerUpFlags, _powerUpShownPosition);
}

engine::Sprite* BQPowerController::createHolder(const Vec2& offset, int flags, Vec2& shown)
{
    engine::Sprite* holder = engine::Sprite::create();
    if (holder == nullptr) return nullptr;
    // The controller's own reference keeps the strip alive even when no scene is running to add it
    // to; the destructor gives it back.
    holder->retain();
    if (!BQUtils::isIPhoneWithSafeArea()) BQUISprites::setFrame(holder, "power_base.png", kCaller);
    holder->setAnchorPoint(Vec2());
    holder->setScale(_buttonScale);
    shown = BQUtils::getSafeAreaPosition(offset, flags);
    // Starts 100 units below the shown place, where a hide also ends, so the first show slides it
    // up.
    holder->setPosition(shown + Vec2(0.0f, -kHiddenDrop));
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToGUI(holder, 0);
    return holder;
}

void BQPowerController::createPowers()
{
    const ValueMap& settings = BQGameSettings::getInstance()->powerSettings;
    const int notched = BQUtils::isIPhoneWithSafeArea() ? 1 : 0;
    addPower("power_soul_impact", kMainPositions[notched][0], mapOf(BQUtils::getValue(settings, "power_soul_impact")));
    addPower("reinforcement_melee", kMainPositions[notched][1],
             mapOf(BQUtils::getValue(settings, "reinforcement_melee")));
    const std::string heroUnit = BQGameHeroes::getInstance()->getSelectedHeroUnitName();
    const ValueMap& hero = mapOf(BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings, heroUnit));
    const Value& ultimate = BQUtils::getValue(hero, "power");
    // The third place goes to the selected hero's own power when the hero has one, and to the
    // support reinforcement otherwise.
    if (ultimate.getType() == Value::Type::MAP) {
        addPower("power_hero_ultimate", kMainPositions[notched][2], ultimate.asValueMap());
    } else {
        addPower("reinforcement_support", kMainPositions[notched][2],
                 mapOf(BQUtils::getValue(settings, "reinforcement_support")));
    }
    for (int slot = 0; slot < BQGamePowerUps::kSlotCount; ++slot) addPowerUpSlot(slot);
}

void BQPowerController::addPower(const std::string& key, Vec2 position, const ValueMap& config)
{
    // Without settings the place stays empty, and getPower returns null for that key.
    if (config.empty()) {
        engine::log("BQPowerController: no settings for the power \"%s\"", key.c_str());
        return;
    }
    // Moves the three safe-area places from x 20, 89 and 158 to -5, 64 and 133.
    if (BQUtils::isIPhoneWithSafeArea()) position.x -= kNotchShift;
    BQPower* power = BQPower::create(key, position, config, 1);
    if (power == nullptr) return;
    power->retain();
    _powers.push_back(power);
    if (_mainHolder != nullptr) _mainHolder->addChild(power);
}

void BQPowerController::addPowerUpSlot(int slot)
{
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    const std::string key = powerUps->getPowerUpKey(powerUps->getPowerUpAtPosition(slot));
    const Vec2 position = kSlotPositions[BQUtils::isIPhoneWithSafeArea() ? 1 : 0][slot];
    const ValueMap& entries = mapOf(BQUtils::getValue(BQGameSettings::getInstance()->powerSettings, "power_ups"));
    const ValueMap& config = mapOf(BQUtils::getValue(entries, key));
    // Power-ups come after the tutorial; an empty slot shows the shut door too.
    if (BQGameSave::getInstance()->isTutorialViewed() && !key.empty() && !config.empty()) {
        if (BQPower* power = BQPower::create(key, position, config, 1)) {
            power->retain();
            _powers.push_back(power);
            if (_powerUpHolder != nullptr) _powerUpHolder->addChild(power);
            return;
        }
    }
    // Also reached when the power could not be created, so the slot still shows something.
    engine::Sprite* door = BQUISprites::create("power_dizezu_frame_door.png", kCaller);
    if (door == nullptr) return;
    door->setScale(BQUtils::getIPhoneSafeAreaScale());
    door->setPosition(position);
    _slotDoors.push_back(door);
    if (_powerUpHolder != nullptr) _powerUpHolder->addChild(door);
}

BQPower* BQPowerController::getPower(const std::string& key) const
{
    for (BQPower* power : _powers) {
        if (power->getPowerKey() == key) return power;
    }
    return nullptr;
}

// --- Sliding ---

void BQPowerController::slide(engine::Sprite* holder, const Vec2& shown, bool in, bool& showRunning,
                              bool& hideRunning)
{
    // References to the controller's own flags, so the callback below can clear the right one
    // after this function has returned.
    bool& running = in ? showRunning : hideRunning;
    if (holder == nullptr || running) return;
    running = true;
    (in ? hideRunning : showRunning) = false;
    // Drops the unfinished opposite move together with its closing callback. The new move heads
    // for a fixed end point, so it lands in the right place from wherever the strip was stopped.
    holder->stopAllActions();
    engine::ActionInterval* move = in ? BQUIUtils::moveToEaseOut(shown, kShowSeconds)
                                      : BQUIUtils::moveToEaseIn(shown + Vec2(0.0f, -kHiddenDrop), kHideSeconds);
    // Clears the flag once the move is over, after which the same request starts a slide again
    // instead of being ignored.
    holder->runAction(engine::Sequence::create(move, engine::CallFunc::create([&running] { running = false; }),
                                               nullptr));
}

void BQPowerController::showReinforcementPower()
{
    record("showReinforcementPower");
    slide(_mainHolder, _mainShownPosition, true, _mainShowRunning, _mainHideRunning);
    _mainShown = true;
    // Goes to every power in the list, those on the power-up strip included, even when the slide
    // itself was ignored as a repeat.
    for (BQPower* power : _powers) power->setTooltipShown(true);
}

void BQPowerController::hideReinforcementPower()
{
    record("hideReinforcementPower");
    slide(_mainHolder, _mainShownPosition, false, _mainShowRunning, _mainHideRunning);
    // A power's tooltip stands above its button, out of the slide's reach: it leaves with the bar instead.
    _mainShown = false;
    for (BQPower* power : _powers) power->setTooltipShown(false);
}

void BQPowerController::showDizezuPower()
{
    record("showDizezuPower");
    slide(_powerUpHolder, _powerUpShownPosition, true, _powerUpShowRunning, _powerUpHideRunning);
}

void BQPowerController::hideDizezuPower()
{
    record("hideDizezuPower");
    slide(_powerUpHolder, _powerUpShownPosition, false, _powerUpShowRunning, _powerUpHideRunning);
}

void BQPowerController::pause()
{
    record("pause");
    // Pausing works through each strip and what hangs below it, so the powers and doors attached
    // there are covered without a list of their own.
    for (engine::Sprite* holder : {_powerUpHolder, _mainHolder}) {
        if (holder != nullptr) BQUtils::pauseRecursive(holder);
    }
}

void BQPowerController::resume()
{
    record("resume");
    for (engine::Sprite* holder : {_powerUpHolder, _mainHolder}) {
        if (holder != nullptr) BQUtils::resumeRecursive(holder);
    }
}

// --- Handing on to the powers ---

void BQPowerController::reduceCooldowns(int seconds)
{
    record("reduceCooldowns " + std::to_string(seconds));
    for (BQPower* power : _powers) power->reduceCooldown(seconds);
}

void BQPowerController::reduceCooldown(const std::string& key, int seconds)
{
    // Goes through the whole list instead of using getPower, which would stop at the first power
    // with the key. Unlike reduceCooldowns, it records nothing.
    for (BQPower* power : _powers) {
        if (power->getPowerKey() == key) power->reduceCooldown(seconds);
    }
}

void BQPowerController::openPowers()
{
    record("openPowers");
    for (BQPower* power : _powers) power->open();
}

void BQPowerController::openPower(const std::string& key)
{
    record("openPower " + key);
    // The request is recorded even when no power has the key; nothing is opened then.
    if (BQPower* power = getPower(key)) power->open();
}

void BQPowerController::hideTooltips()
{
    // Leaves _mainShown as it is, unlike hideReinforcementPower, so the bar still counts as shown
    // afterwards.
    for (BQPower* power : _powers) power->hideTooltip();
}
