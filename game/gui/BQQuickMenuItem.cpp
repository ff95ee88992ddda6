/*
 * Builds one button of the quick menu and drives it from a settings map. setup stores the map and
 * picks the images, then refresh asks the menu's owner for cost and levels and passes the result
 * to the price box, the stars and updateAvailability. After that, update repeats the availability
 * check for as long as the item is visible and not blocked. Touches run from onTouchBegan to
 * onTouchEnded, which either enters the confirm state or sends the action to the menu. Refreshing
 * depends on _settings and the menu's owner being in place first.
 */
#include "game/gui/BQQuickMenuItem.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQQuickMenuItemPriceBox.h"
#include "game/map/BQUIUtils.h"
#include "game/skills/BQSkill.h"

#include <new>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Indexed by the "position" number of an item's settings, so the order of the entries matters:
// position 3 is (165, 76) and position 12, the last, is (16, 50).
const Vec2 kRingPositions[] = {
    {39.0f, 166.0f}, {136.0f, 166.0f}, {10.0f, 76.0f}, {165.0f, 76.0f}, {88.0f, 171.0f}, {14.0f, 140.0f},
    {162.0f, 140.0f}, {160.0f, 50.0f}, {88.0f, 7.0f}, {39.0f, 156.0f}, {136.0f, 156.0f}, {88.0f, 14.0f},
    {16.0f, 50.0f},
};
const Vec2 kOtherRingPosition(88.0f, 171.0f);
// Offsets from the item's own origin, lowest level first. updateRankStars indexes the stars up to
// kStarCount, so this list needs at least that many entries.
const Vec2 kStarPositions[] = {{0.0f, 28.0f}, {20.0f, 20.0f}, {28.0f, 0.0f}};
const Vec2 kStartPosition(88.0f, 14.0f);
const Vec2 kPriceBoxPosition(0.0f, -30.0f);
// Used only when the settings have no "image_top"; an entry that is present but empty hides the
// frame instead.
constexpr const char* kDefaultTop = "main_icons_over.png";
constexpr const char* kBlockedIcon = "main_icons_0003.png";
constexpr const char* kSelectionSound = "quickmenu_selection";

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

std::string stringAt(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key).asString();
}

engine::Sprite* frameSprite(const std::string& frame)
{
    // Null comes back only when the sprite itself cannot be made; the frame name is not checked
    // here.
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite != nullptr) sprite->setSpriteFrame(frame);
    return sprite;
}

void setShader(engine::Sprite* sprite, const char* name)
{
    // Without a program state for the name, the sprite keeps the shader it had.
    if (engine::GLProgramState* state = engine::GLProgramState::getOrCreateWithGLProgramName(name)) {
        sprite->setGLProgramState(state);
    }
}

// A copy of a tooltip template of the tooltip settings; empty when there is none.
ValueMap tooltipTemplate(const char* name)
{
    return BQUtils::getMap(BQGameSettings::getInstance()->tooltipSettings, name);
}

void setSectionText(ValueMap& tooltip, const char* section, const std::string& text)
{
    // The index operator adds a missing section as a non-map value, which the next line turns into
    // an empty map. A section that is already a map keeps its other keys and only has its "text"
    // replaced.
    Value& entry = tooltip[section];
    if (!isMap(entry)) entry = Value(ValueMap());
    entry.asValueMap()["text"] = Value(text);
}

} // namespace

BQQuickMenuItem* BQQuickMenuItem::create(BQQuickMenu* menu)
{
    auto* item = new (std::nothrow) BQQuickMenuItem();
    if (item == nullptr) return nullptr;
    if (!item->init(menu)) {
        // Deleted directly because the item has not been handed to the autorelease pool yet. On
        // success the caller gets an autoreleased object and has to retain it, for instance by
        // adding it to a parent.
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

BQQuickMenuItem::~BQQuickMenuItem() = default;

bool BQQuickMenuItem::init(BQQuickMenu* menu)
{
    if (!engine::Sprite::init()) return false;
    _menu = menu;
    _topImage = frameSprite(kDefaultTop);
    _tutorialGlow = frameSprite("tutorial_mainicons_glow.png");
    _icon = frameSprite("main_icons_0001.png");
    _offOverlay = frameSprite("main_icons_turnOff.png");
    _priceBox = BQQuickMenuItemPriceBox::create();
    if (_topImage == nullptr || _tutorialGlow == nullptr || _icon == nullptr || _offOverlay == nullptr ||
        _priceBox == nullptr) {
        return false;
    }
    // Drawing order: icon at 0, frame and glow at 1, off overlay and price box at 2, stars at 3.
    // setup may swap the icon and the frame.
    addChild(_topImage, 1);
    addChild(_tutorialGlow, 1);
    _tutorialGlow->setVisible(false);
    addChild(_icon, 0);
    addChild(_offOverlay, 2);
    setPosition(kStartPosition);
    for (const Vec2& place : kStarPositions) {
        engine::Sprite* star = frameSprite("power_rank_0002.png");
        if (star == nullptr) return false;
        star->setPosition(place);
        _stars.pushBack(star);
        addChild(star, 3);
    }
    _priceBox->setPosition(kPriceBoxPosition);
    addChild(_priceBox, 2);
    setVisible(false);

    _touchListener = engine::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts goes no further to listeners behind this one; a refused
    // touch carries on to them.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    _touchListener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) {
        onTouchCancelled(touch, event);
    };
    // Registered against the item itself, so touch order follows the drawing order of the scene.
    // The callbacks hold a plain pointer to the item and must not be called after it is gone.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    return true;
}

Vec2 BQQuickMenuItem::getRingPosition(int position)
{
    const int count = static_cast<int>(sizeof(kRingPositions) / sizeof(kRingPositions[0]));
    // Both ends are checked because the number comes from settings: -1 and 13 both give (88, 171),
    // the same place as position 4.
    return position >= 0 && position < count ? kRingPositions[position] : kOtherRingPosition;
}

// --- Set-up ---

void BQQuickMenuItem::setup(const ValueMap& settings)
{
    // A copy of its own, since refresh writes the owner's answer into it and the caller's map must
    // stay as it was.
    _settings = settings;
    const std::string image = stringAt(_settings, "image");
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(image) == nullptr) {
        engine::log("ERROR: BQQuickMenuItem::setup: item %s \"%s\" has no image frame \"%s\"; not shown",
                    stringAt(_settings, "action_type").c_str(), stringAt(_settings, "action_key").c_str(),
                    image.c_str());
        // Leaves before the other fields are updated, so they still describe the previous entry.
        // Being hidden is what keeps update and onTouchBegan from acting on them.
        hide();
        return;
    }
    _icon->setSpriteFrame(image);
    updateTopImage();
    _positionIndex = BQUtils::getValue(_settings, "position").asInt();
    setPosition(getRingPosition(_positionIndex));
    setVisible(true);
    // Items are set up again for other owners, so a glow, a tutorial lock or a confirm state left
    // from the previous use is cleared here.
    _tutorialGlow->stopAllActions();
    _tutorialGlow->setVisible(false);
    _tutorialLocked = false;
    const bool topAsBackground = BQUtils::getValue(_settings, "top_as_background").asBool();
    // Normally the frame covers the icon; with "top_as_background" the two change places and the
    // icon is drawn over the frame.
    _topImage->setLocalZOrder(topAsBackground ? 0 : 1);
    _icon->setLocalZOrder(topAsBackground ? 1 : 0);
    // The presence of a confirm image is what makes an item need two taps; enterConfirm shows that
    // image.
    _needsConfirm = BQUtils::hasValue(_settings, "image_confirm");
    _confirming = false;
    _closeOnAction = BQUtils::getBool(_settings, "close_on_action", true);
    // Comes last because it reads the settings stored above, and for a blocked item it replaces
    // the icon frame set earlier.
    refresh();
}

void BQQuickMenuItem::hide()
{
    setVisible(false);
}

void BQQuickMenuItem::updateTopImage()
{
    const std::string top = BQUtils::hasValue(_settings, "image_top") ? stringAt(_settings, "image_top") : kDefaultTop;
    if (top.empty()) {
        _topImage->setVisible(false);
        return;
    }
    _topImage->setSpriteFrame(top);
    _topImage->setVisible(true);
}

void BQQuickMenuItem::refresh()
{
    const std::string type = stringAt(_settings, "action_type");
    const std::string key = stringAt(_settings, "action_key");
    // Blocked either by the settings or, for a tower upgrade, because the player has not unlocked
    // that tower level. "always_enabled" skips the unlock test but does not lift an explicit
    // "is_blocked".
    _blocked = BQUtils::getValue(_settings, "is_blocked").asBool();
    if (!_blocked && type == "upgrade_tower" && !BQUtils::getValue(_settings, "always_enabled").asBool()) {
        _blocked = !BQTowerMetagameData::getInstance()->isTowerLevelUnlocked(key);
    }
    if (_blocked) {
        showBlocked();
        return;
    }
    BQGameObject* owner = _menu != nullptr ? _menu->getOwner() : nullptr;
    // Without an owner the map stays empty, which gives no levels and, unless "override_cost" is
    // set, no price.
    ValueMap info = owner != nullptr ? owner->getQuickMenuActionInfo(type, key) : ValueMap();
    // Replaces the owner's cost, and also adds one where the owner gave none, so the price tag
    // appears in that case too.
    if (BQUtils::hasValue(_settings, "override_cost")) info["cost"] = Value(_settings.at("override_cost").asInt());
    // Kept with the settings so that code given the whole map, such as the menu's showGhost, also
    // receives the owner's answer with the overridden cost.
    _settings["extra_configuration"] = Value(info);
    // A cap of 0 means the action has no levels. Bought levels are counted from the initial level:
    // current 3, initial 1 and cap 2 give 2 bought, which is the last level.
    _currentLevel = BQUtils::getInt(info, "current_level", 0);
    _levelCap = BQUtils::getInt(info, "max_level", 0);
    _initialLevel = BQUtils::getInt(info, "init_level", 0);
    _sound = type == "sell_tower" ? "tower_sell_sound" : stringAt(info, "sound");

    if (BQUtils::hasValue(info, "cost") && !isAtLastLevel()) {
        _priceBox->setPrice(info.at("cost").asInt());
        _priceBox->setVisible(true);
    } else {
        // The price has to go back to 0 as well as being hidden, because updateAvailability
        // compares the gold with it whether or not the tag is visible.
        _priceBox->setPrice(0);
        _priceBox->setVisible(false);
    }
    if (BQUtils::getValue(_settings, "image_off_top").asBool()) _offOverlay->setSpriteFrame(stringAt(_settings, "image_off"));
    updateRankStars();
    // Runs after price and levels are set, since it tests both. Forced, because the look must be
    // applied again even if the enabled state has not changed.
    updateAvailability(true);
}

void BQQuickMenuItem::showBlocked()
{
    for (engine::Sprite* star : _stars) star->setVisible(false);
    _priceBox->setPrice(0);
    _priceBox->setVisible(false);
    _offOverlay->setVisible(false);
    _enabled = false;
    // Puts back the normal shader, as the icon may still be grey from an earlier unaffordable
    // state.
    setShader(_icon, engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    _icon->setSpriteFrame(kBlockedIcon);
}

void BQQuickMenuItem::updateRankStars()
{
    const int bought = getBoughtLevels();
    for (int i = 1; i <= kStarCount; ++i) {
        engine::Sprite* star = _stars.at(static_cast<std::size_t>(i - 1));
        // With a cap of 2 and 1 level bought, the first star gets power_rank_0001, the second
        // power_rank_0002 and the third is hidden. A cap of 0 hides all three; a cap above 3 still
        // shows three.
        if (_levelCap != 0 && _levelCap >= i) {
            star->setSpriteFrame(i <= bought ? "power_rank_0001.png" : "power_rank_0002.png");
            star->setVisible(true);
        } else {
            star->setVisible(false);
        }
    }
}

// --- Availability ---

bool BQQuickMenuItem::extraConditionHolds() const
{
    // Three cases: no entry means no condition, an entry that is false disables the item outright,
    // and one that is true leaves the decision to the owner. Without an owner the last case fails.
    if (!BQUtils::hasValue(_settings, "extra_condition")) return true;
    if (!_settings.at("extra_condition").asBool()) return false;
    BQGameObject* owner = _menu != nullptr ? _menu->getOwner() : nullptr;
    return owner != nullptr &&
           owner->isQuickMenuActionAvailable(stringAt(_settings, "action_type"), stringAt(_settings, "action_key"));
}

bool BQQuickMenuItem::skillConditionHolds() const
{
    // Same three cases as extraConditionHolds, but here the skill named by the action key decides;
    // an owner without that skill counts as not met.
    if (!BQUtils::hasValue(_settings, "skill_condition")) return true;
    if (!_settings.at("skill_condition").asBool()) return false;
    BQGameObject* owner = _menu != nullptr ? _menu->getOwner() : nullptr;
    BQSkill* skill = owner != nullptr ? owner->getSkill(stringAt(_settings, "action_key")) : nullptr;
    return skill != nullptr && skill->isQuickMenuConditionMet();
}

void BQQuickMenuItem::updateAvailability(bool force)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a gameplay scene the gold counts as 0, so only free actions can pass.
    const int gold = scene != nullptr ? scene->getGold() : 0;
    // The level test still passes when the cap is reached: with 3 of 3 bought the item keeps its
    // normal colours if the rest holds, and it is onTouchBegan that refuses the tap.
    const bool usable = !_tutorialLocked && extraConditionHolds() && skillConditionHolds() &&
                        gold >= _priceBox->getPrice() && (_levelCap == 0 || _levelCap >= getBoughtLevels());
    if (usable) {
        // This runs every frame through update, so sprites and shaders are touched only when the
        // state changes or the caller forces it.
        if (_enabled && !force) return;
        _enabled = true;
        _offOverlay->setVisible(false);
        _priceBox->setEnabledLook();
        setShader(_icon, engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (isAtLastLevel()) _priceBox->setVisible(false);
    } else if (force || _enabled) {
        _enabled = false;
        _priceBox->setDisabledLook();
        setShader(_icon, engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE);
    }
}

void BQQuickMenuItem::update(float /*dt*/)
{
    // A blocked item has price 0, so the availability check could enable it and undo the locked
    // state; it is skipped for that reason.
    if (_blocked || !isVisible()) return;
    updateAvailability(false);
}

// --- Confirm state, overlay and glow ---

void BQQuickMenuItem::enterConfirm()
{
    if (_menu != nullptr) {
        // The menu handles the whole ring first, and this item's confirm flag and icon are set
        // afterwards, so they are what remains.
        _menu->resetItems();
        _menu->dimOtherItems(this);
    }
    _confirming = true;
    _icon->setSpriteFrame(stringAt(_settings, "image_confirm"));
}

void BQQuickMenuItem::leaveConfirm()
{
    _confirming = false;
    _icon->setSpriteFrame(stringAt(_settings, "image"));
    if (BQUtils::getValue(_settings, "image_off_top").asBool()) _offOverlay->setVisible(false);
}

void BQQuickMenuItem::showOffOverlay()
{
    if (BQUtils::getValue(_settings, "image_off_top").asBool()) _offOverlay->setVisible(true);
}

void BQQuickMenuItem::startTutorialGlow()
{
    // Starting twice without this would leave two endless pulses running on the same sprite.
    _tutorialGlow->stopAllActions();
    _tutorialGlow->setVisible(true);
    _tutorialGlow->setOpacity(0);
    _tutorialGlow->runAction(engine::FadeIn::create(0.2f));
    // Runs alongside the fade: the scale swings between 1.013 and 0.98, one full swing taking 0.66
    // seconds, until the actions are stopped.
    _tutorialGlow->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.33f, 1.013f), engine::ScaleTo::create(0.33f, 0.98f), nullptr)));
}

// --- Tooltip ---

ValueMap BQQuickMenuItem::buildTooltipConfig() const
{
    const std::string type = stringAt(_settings, "action_type");
    const bool hasTooltipKey = BQUtils::hasValue(_settings, "tooltip_key");
    const std::string tooltipKey = stringAt(_settings, "tooltip_key");
    // Sales and tower upgrades are handled before the "tooltip_key" test further down, because
    // their texts do not depend on that key.
    if (type == "sell_tower") return tooltipTemplate("tooltip_tower_sell");
    if (type == "upgrade_tower") {
        // An override is merged with the tower template and returned as it is, without the title
        // and description keys derived below.
        if (BQUtils::hasValue(_settings, "override_tooltip")) {
            return BQUtils::mergeValueMapDeep(BQUtils::getMap(_settings, "override_tooltip"),
                                              tooltipTemplate("tooltip_tower"));
        }
        const std::string towerKey = stringAt(_settings, "action_key");
        const ValueMap& tower = BQUtils::getMap(BQGameSettings::getInstance()->towersSettings, towerKey);
        if (!BQUtils::hasValue(tower, "tooltip")) return ValueMap();
        ValueMap config =
            BQUtils::mergeValueMapDeep(BQUtils::getMap(tower, "tooltip"), tooltipTemplate("tooltip_tower"));
        // The text keys come from the tower's own "key" if it has one, otherwise from the action
        // key: a stem of "archer" gives "archer_TITLE" and "archer_DESCRIPTION".
        const std::string stem = BQUtils::hasValue(tower, "key") ? stringAt(tower, "key") : towerKey;
        setSectionText(config, "title_text", stem + "_TITLE");
        setSectionText(config, "main_text", stem + "_DESCRIPTION");
        return config;
    }
    if (!hasTooltipKey) return ValueMap();
    if (type == "upgrade_skill") {
        ValueMap config = tooltipTemplate("tooltip_tower_skill");
        // A skill tooltip carries the bare key instead of finished title and description keys,
        // leaving those to whoever completes the settings.
        config["tooltip_key"] = Value(tooltipKey);
        config["without_bottom_text"] = Value(BQUtils::getValue(_settings, "without_bottom_text").asBool());
        // Copied only when the item sets them, so that otherwise whatever the template holds stays
        // in force.
        for (const char* key : {"show_range", "show_affected"}) {
            if (BQUtils::hasValue(_settings, key)) config[key] = _settings.at(key);
        }
        return config;
    }
    const char* templateName = type == "change_power" ? "tooltip_tower_change_power"
                               : type == "unblock_pay" ? "tooltip_tower_unblock_pay"
                                                       : nullptr;
    // Other action types have no template here, so they get an empty map even when they carry a
    // "tooltip_key".
    if (templateName == nullptr) return ValueMap();
    ValueMap config = tooltipTemplate(templateName);
    config["tooltip_key"] = Value(tooltipKey);
    setSectionText(config, "title_text", tooltipKey + "_TITLE");
    setSectionText(config, "main_text", tooltipKey + "_DESCRIPTION");
    return config;
}

// --- Touches ---

bool BQQuickMenuItem::isInsideIcon(engine::Touch* touch) const
{
    // Tested in the icon's own space, so the touch area follows the item's position and press
    // scale.
    const Vec2 point = _icon->convertToNodeSpace(touch->getLocation());
    return BQUtils::getTouchRect(_icon, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point);
}

bool BQQuickMenuItem::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    // _enabled is deliberately not tested: an item the player cannot afford still takes the touch,
    // so its first tap can open the confirm state and tooltip.
    if (_tutorialLocked || _blocked || !isVisible() || _menu == nullptr || !_menu->isOpen() || isAtLastLevel() ||
        !isInsideIcon(touch)) {
        return false;
    }
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQQuickMenuItem::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    // Checked on each move, so sliding off the icon lets the button spring back and sliding onto
    // it again presses it.
    if (isInsideIcon(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(this, true, 1.0f);
    }
}

void BQQuickMenuItem::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    // Lifting the finger off the icon chooses nothing, and neither does a tap whose menu closed
    // while the finger was down. A confirm state entered earlier is kept.
    if (!isInsideIcon(touch) || _menu == nullptr || !_menu->isOpen()) {
        BQUIUtils::releaseScale(this, true, 1.0f);
        return;
    }
    // Copies: the action may set the items up again for another owner.
    const std::string type = stringAt(_settings, "action_type");
    const std::string key = stringAt(_settings, "action_key");
    // The first tap of a two-step item only shows what the action would do. Nothing is paid, and
    // availability is not checked until the second tap.
    if (!_confirming && _needsConfirm) {
        enterConfirm();
        ValueMap tooltip = buildTooltipConfig();
        _menu->fillTooltip(type, key, tooltip);
        if (type == "upgrade_tower" && BQUtils::hasValue(_settings, "ghost_image")) _menu->showGhost(_settings);
        BQUIUtils::playPressAnimation(this, kSelectionSound);
        return;
    }
    // The gold may have gone since the last frame's look (another purchase, a theft).
    updateAvailability(false);
    BQUIUtils::playPressAnimation(this, _enabled && !_sound.empty() ? _sound : kSelectionSound);
    // A refused tap plays the selection sound and changes nothing else, so an item in its confirm
    // state stays there and can be tapped again once the gold suffices.
    if (!_enabled) return;
    const bool close = _closeOnAction;
    // Read before the action runs, for the same reason as the copies above: the action may set
    // this item up again with another price.
    const int price = _priceBox->getPrice();
    _menu->resetItems();
    _menu->onItemAction(type, key, close, price);
    // If the menu stays open, the purchase may have changed the level and the next cost, so both
    // are read again. A closing menu needs no new look, and its owner may already be dropped.
    if (!close) refresh();
}

void BQQuickMenuItem::onTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/)
{
    BQUIUtils::releaseScale(this, true, 1.0f);
}
