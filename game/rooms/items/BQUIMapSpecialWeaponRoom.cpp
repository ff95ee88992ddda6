/*
 * Builds the room where the player buys power-ups and equips them in three slots, and coordinates
 * the parts. selectItem takes a portrait, fills the info window and sets the price that buying
 * uses. Equipping starts a slot choice: the slots wobble, the rest is darkened, and a tapped slot
 * writes to the store and has the room refresh the slots. A drag between slots uses the same
 * darkening but ends in swapEquippedItems. _choosingSlot and _busy gate the input of both, and
 * endSlotChoice clears them whichever way the mode ended.
 */
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"

#include <new>
#include <string>

using engine::Vec2;

namespace {

constexpr int kHelpZ = 10;
constexpr int kHelpType = 3;
constexpr float kEaseRate = 2.0f;
constexpr float kMove = 0.115f;
const engine::RGBByteColor kBuyTitle(61, 18, 13);
const engine::RGBAByteColor kBuyOutline(251, 220, 31, 255);
const engine::RGBByteColor kEquipTitle(49, 28, 69);
const engine::RGBAByteColor kEquipOutline(205, 164, 255, 255);
const engine::RGBByteColor kEquippedTitle(56, 34, 34);
const engine::RGBAByteColor kEquippedOutline(209, 176, 162, 255);
// Positions count from the lower left corner of the equipped panel. The index into this table is
// also the position number under which the store keeps the slot's item.
const Vec2 kSlotPositions[3] = {Vec2(-28.0f, 85.0f), Vec2(117.0f, 85.0f), Vec2(44.0f, -37.0f)};

engine::ActionInterval* eased(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, kEaseRate);
}

engine::Sprite* sprite(const std::string& frame, engine::Node* parent, const Vec2& position, int z = 0)
{
    return BQUIMapRoomSprites::sprite(frame, parent, position, z, "BQUIMapSpecialWeaponRoom");
}

// If the frame is missing, an empty node of the same size takes its place with a centre anchor, so
// children placed inside and the entrance movement still work as laid out.
engine::Node* nineSlice(const std::string& frame, const engine::Size& size, const Vec2& position)
{
    auto* made = engine::ui::Scale9Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponRoom: no frame %s", frame.c_str());
        auto* empty = engine::Node::create();
        empty->setContentSize(size);
        empty->setAnchorPoint(Vec2(0.5f, 0.5f));
        empty->setPosition(position);
        return empty;
    }
    made->setContentSize(size);
    made->setPosition(position);
    return made;
}

// The two moves add up to -46, so a node must be laid out 46 above its resting place: the item
// list, created at y 655, comes to rest at 609. Opacity reaches the children only where the caller
// has turned cascading on.
void dropIn(engine::Node* node)
{
    if (node == nullptr) return;
    node->setOpacity(0);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.0665f),
        engine::Spawn::createWithTwoActions(eased(engine::MoveBy::create(kMove, Vec2(0.0f, -52.0f))),
                                            eased(engine::FadeIn::create(kMove))),
        engine::MoveBy::create(0.0333f, Vec2(0.0f, 6.0f)), nullptr));
}

// Grows from 0.82 past full size to 1.03 and settles at 1.0, so the node ends at its normal scale
// and where it was placed.
void popIn(engine::Node* node)
{
    if (node == nullptr) return;
    node->setCascadeOpacityEnabled(true);
    node->setOpacity(0);
    node->setScale(0.82f);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.15f),
        engine::Spawn::createWithTwoActions(eased(engine::ScaleTo::create(kMove, 1.03f)),
                                            eased(engine::FadeIn::create(kMove))),
        engine::ScaleTo::create(0.03f, 1.0f), nullptr));
}

// A null outline means none: the effect of an earlier call is switched off, so the title can go
// back and forth between states.
void setTitleLook(engine::ui::Button* button, const engine::RGBByteColor& colour, const engine::RGBAByteColor* outline)
{
    engine::Label* title = button != nullptr ? button->getTitleRenderer() : nullptr;
    if (title == nullptr) return;
    button->setTitleColor(colour);
    if (outline != nullptr) {
        title->enableOutline(*outline, 3);
    } else {
        title->disableEffect();
    }
}

} // namespace

BQUIMapSpecialWeaponRoom* BQUIMapSpecialWeaponRoom::create()
{
    auto* room = new (std::nothrow) BQUIMapSpecialWeaponRoom();
    if (room == nullptr) return nullptr;
    if (!room->init()) {
        delete room;
        return nullptr;
    }
    room->autorelease();
    return room;
}

bool BQUIMapSpecialWeaponRoom::init()
{
    if (!initMenu(true, 0)) return false;
    // Lets touches through, except while a slot is chosen: then a tap outside the equipped panel ends it.
    if (SWCoverLayer* cover = SWCoverLayer::addUnder(this, this)) {
        // The cover is invisible and exists for its touches. Z 2 lies above the list and the info
        // window but below the equipped panel at 4, so the slots stay within reach during a
        // choice.
        cover->setOpacity(0);
        cover->setTouchThrough(true);
        cover->setLocalZOrder(2);
        _slotCover = cover;
    }
    _doneButton = BQUIUtils::createCommonButton(
        BQLocalization::translate("BUTTON_DONE"), Vec2(907.0f, 141.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (button == nullptr || _busy || isClosing()) return;
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
            // During a choice the slot cover lies over the button: the touch only ends the choice.
            if (_choosingSlot) return;
            hide();
        });
    if (_doneButton != nullptr) {
        _doneButton->setSwallowTouches(false);
        addChild(_doneButton);
    }
    // Read before the parts are built, since createItemList takes the order of the portraits from
    // it and the purchase effect uses it later.
    _uiSettings = BQGamePowerUps::getInstance()->getUiConfig();
    createInfoWindow();
    createEquippedPanel();
    // Comes after the other two: selecting the first portrait uses labels and buttons of the info
    // window, and updateEquipButton asks the slots what is equipped.
    createItemList();

    const float scale = BQUtils::getWideScreenScale();
    // Widens the overlay beyond the 1024 by 768 area when the scale is below 1. At 0.8 it is 1280
    // by 960 with its corner at (-128, -96), so it stays centred.
    const engine::Size dark(1024.0f / scale, 768.0f / scale);
    _darkOverlay = engine::Sprite::create();
    _darkOverlay->setTextureRect(engine::Rect(0.0f, 0.0f, dark.width, dark.height));
    _darkOverlay->setPosition(Vec2((1024.0f - dark.width) / 2.0f, (768.0f - dark.height) / 2.0f));
    _darkOverlay->setAnchorPoint(Vec2(0.0f, 0.0f));
    _darkOverlay->setColor(engine::RGBByteColor(0, 0, 0));
    _darkOverlay->setOpacity(170);
    _darkOverlay->setVisible(false);
    // Above the cover at 2 and below the equipped panel at 4, which therefore stays bright while
    // the list and the info window darken.
    addChild(_darkOverlay, 3);

    _gemsContainer = sprite("items_gems_container.png", this, Vec2(100.0f, 617.0f));
    _gemsLabel = BQUIUtils::createLabel("100", "fonts/Comic_Book.ttf", 20, engine::RGBByteColor(255, 255, 255),
                                        Vec2(78.0f, 35.0f), engine::Size::ZERO, Vec2(0.5f, 1.0f));
    if (_gemsLabel != nullptr) _gemsContainer->addChild(_gemsLabel);
    updateGemsLabel();
    playIntro();
    finishMenu();
    auto* listener =
        engine::EventListenerCustom::create("on_gems_change", [this](engine::EventCustom*) { updateGemsLabel(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // hide passes closeMenu a callback that sets this back to false.
    if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(true);
    return true;
}

void BQUIMapSpecialWeaponRoom::createInfoWindow()
{
    _infoWindow = nineSlice("items_power_info_window.png", engine::Size(350.0f, 260.0f), Vec2(800.0f, 335.0f));
    addChild(_infoWindow);
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    _nameLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(255, 212, 64), Vec2(21.0f, 248.0f),
                                        engine::Size::ZERO, Vec2(0.0f, 1.0f));
    // A width of 310 with height 0 wraps the text at 310 and lets the label grow as tall as it
    // needs.
    _descriptionLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(229, 228, 195),
                                               Vec2(21.0f, 227.0f), engine::Size(310.0f, 0.0f), Vec2(0.0f, 1.0f));
    _bottomLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(236, 173, 114), Vec2(21.0f, 18.0f),
                                          engine::Size(310.0f, 0.0f), Vec2(0.0f, 0.0f));
    for (engine::Label* label : {_nameLabel, _descriptionLabel, _bottomLabel}) {
        if (label != nullptr) _infoWindow->addChild(label);
    }
    // The flash, frame, count and both buttons become children of this portrait, so their
    // positions are relative to it and they move and fade with it.
    _largePortrait = sprite("description_items_portraits_0001.png", _infoWindow, Vec2(-145.0f, 125.0f), 1);
    _largePortrait->setCascadeOpacityEnabled(true);
    const engine::Size big = _largePortrait->getContentSize();
    _flash = engine::Sprite::create();
    _flash->setTextureRect(engine::Rect(0.0f, 0.0f, 234.0f, 273.0f));
    _flash->setPosition(Vec2(big.width / 2.0f, big.height / 2.0f + 10.0f));
    _flash->setVisible(false);
    _largePortrait->addChild(_flash);
    engine::Sprite* frame = sprite("items_portraits_frame.png", _largePortrait, Vec2(-24.0f, -24.0f), 1);
    frame->setAnchorPoint(Vec2(0.0f, 0.0f));
    frame->setCascadeOpacityEnabled(true);
    _countLabel = BQUIUtils::createLabel("x0", "fonts/Comic_Book.ttf", 20, engine::RGBByteColor(255, 255, 255),
                                         Vec2(200.0f, 280.0f), engine::Size::ZERO, Vec2(0.5f, 1.0f));
    if (_countLabel != nullptr) _largePortrait->addChild(_countLabel, 2);

    // Makes the touch callback for either button. buy is captured by value because the returned
    // lambda outlives this call.
    auto handler = [this](bool buy) {
        return [this, buy](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (button == nullptr || _busy || isClosing()) return;
            if (!buy && _choosingSlot) return;
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            if (!buy) {
                if (!_equipEnabled) return;
                onEquipPressed();
                BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
                return;
            }
            std::string sound = "generic_button";
            // During a slot choice a press on the buy button cancels the choice and buys nothing;
            // otherwise the confirm sound is played if the purchase went through.
            if (_choosingSlot) {
                endSlotChoice();
            } else if (buySelected()) {
                sound = "hero_skill_confirm";
            }
            BQUIUtils::playPressAnimation(button, sound, 1.0f);
        };
    };
    _buyButton = BQUIUtils::createButtonWithTitle(
        "items_power_buttons_0001.png", "items_power_buttons_0001.png", "items_power_buttons_0001.png", "x0",
        "fonts/ObelixPro.ttf", 27, kBuyTitle, Vec2(116.0f, -25.0f), handler(true));
    if (_buyButton != nullptr) {
        _buyButton->setTitleText("0");
        if (engine::Label* title = _buyButton->getTitleRenderer()) {
            title->setPosition(BQLocalization::adjustPositionForFont(Vec2(93.0f, 28.0f), "ObelixPro.ttf"));
            title->enableOutline(kBuyOutline, 3);
        }
        _buyButton->setCascadeOpacityEnabled(true);
        _largePortrait->addChild(_buyButton, 2);
        _gemIcon = sprite("items_portraits_gem.png", _buyButton, Vec2(47.0f, 38.0f));
        // All three button states share one image, so the disabled state is told apart by the grey
        // shader. The gem icon is a separate sprite and is greyed in updateBuyButton.
        if (engine::GLProgramState* grey =
                engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE)) {
            if (_buyButton->getRendererDisabled() != nullptr) _buyButton->getRendererDisabled()->setGLProgramState(grey);
        }
    }
    _equipButton = BQUIUtils::createButtonWithTitle(
        "items_power_buttons_0002.png", "items_power_buttons_0002.png", "items_power_buttons_0002.png",
        "BUTTON_EQUIP", BQLocalization::getFontPath("ObelixPro.ttf"), 27, kEquipTitle, Vec2(116.0f, -99.0f),
        handler(false));
    if (_equipButton != nullptr) {
        if (engine::Label* title = _equipButton->getTitleRenderer()) title->enableOutline(kEquipOutline, 3);
        _equipButton->setCascadeOpacityEnabled(true);
        _largePortrait->addChild(_equipButton, 2);
    }
}

void BQUIMapSpecialWeaponRoom::createEquippedPanel()
{
    _equippedBase = sprite("items_base_slot.png", this, Vec2(173.0f, 355.0f), 4);
    engine::Sprite* title = sprite("items_power_dizezu_title_frame.png", _equippedBase, Vec2(44.0f, 197.0f));
    title->setCascadeOpacityEnabled(true);
    if (engine::Label* label = BQUIUtils::createLabel(
            BQLocalization::translate("EQUIPPED_ITEMS"), BQLocalization::getFontPath("Comic_Book.ttf"), 16,
            engine::RGBByteColor(255, 255, 255), Vec2(135.0f, 26.0f), engine::Size::ZERO, Vec2(0.5f, 1.0f))) {
        title->addChild(label);
    }
    sprite("towerselect_quickmenu_shadow.png", _equippedBase, Vec2(44.0f, -148.0f));
    for (int position = 0; position < 3; ++position) {
        // The slot reads its item from the store while it is being created. One that cannot be
        // made is left out, so an index into _slots need not equal the slot's position number.
        if (auto* slot = BQUIMapSpecialWeaponEquippedSlot::create(kSlotPositions[position], position, this)) {
            _slots.pushBack(slot);
            _equippedBase->addChild(slot);
        }
    }
}

void BQUIMapSpecialWeaponRoom::createItemList()
{
    _scrollBackground = nineSlice("map_ui_common_scroll_background.png", engine::Size(791.0f, 116.0f),
                                  Vec2(590.0f, 656.0f));
    addChild(_scrollBackground);
    _itemList = BQUIUtils::createListView(Vec2(590.0f, 655.0f), Vec2(0.5f, 0.5f), engine::Size(751.0f, 81.0f), "", 2,
                                          0.0f);
    if (_itemList != nullptr) {
        _itemList->setScrollDuration(3.5f);
        addChild(_itemList);
        BQGamePowerUps* store = BQGamePowerUps::getInstance();
        for (const engine::Value& id : BQUtils::getValue(_uiSettings, "positions").asValueVector()) {
            auto* portrait = BQUIMapSpecialWeaponRoomScrollPortrait::create(store->getPowerUpIndex(id.asString()), this);
            if (portrait != nullptr) _itemList->pushBackItem(portrait);
        }
        // The list would place its items at its first drawing; a tap may come before a frame is drawn.
        _itemList->forceDoLayout();
        if (!_itemList->getItems().empty()) {
            static_cast<BQUIMapSpecialWeaponRoomScrollPortrait*>(_itemList->getItems().front())->select(false);
        }
    }
    // Without items nothing can be bought or equipped.
    if (_selectedPortrait == nullptr) clearItemDetails();
    _selectBarShadow = sprite("items_portraits_shadow_select_bar.png", this, Vec2(967.0f, 697.0f));
    _selectBarShadow->setAnchorPoint(Vec2(1.0f, 1.0f));
}

void BQUIMapSpecialWeaponRoom::playIntro()
{
    // The help is for the first visit: the saved flag keeps it from coming back on later ones.
    if (!BQGameSave::getInstance()->getShowedTipSpecialWeapons()) {
        BQMapScene* map = BQMapScene::getRunning();
        BQUIHelp* help = map != nullptr ? BQUIHelp::create(kHelpType) : nullptr;
        if (help != nullptr) map->addChildToUILayer(help, kHelpZ);
        BQGameSave::getInstance()->setShowedTipSpecialWeapons(true);
        BQGameSave::getInstance()->setSaveRequested(true);
    }
    if (_itemList != nullptr) {
        _itemList->setCascadeOpacityEnabled(true);
        _itemList->setCascadeColorEnabled(true);
        dropIn(_itemList);
        // The portraits fade in over 0.23 seconds, twice as long as the list's 0.115, so the strip
        // arrives first and the items appear on it.
        for (engine::ui::Widget* item : _itemList->getItems()) {
            item->setCascadeOpacityEnabled(true);
            item->setOpacity(0);
            item->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.0665f),
                                                                   eased(engine::FadeIn::create(0.23f))));
        }
    }
    if (_scrollBackground != nullptr) _scrollBackground->setCascadeOpacityEnabled(true);
    dropIn(_scrollBackground);
    dropIn(_selectBarShadow);
    popIn(_gemsContainer);
    popIn(_equippedBase);
    if (_infoWindow != nullptr) {
        _infoWindow->setCascadeOpacityEnabled(true);
        _infoWindow->setOpacity(0);
        // The moves add up to +62, so the window created at y 335 rests at 397.
        _infoWindow->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.0833f),
            engine::Spawn::createWithTwoActions(eased(engine::MoveBy::create(kMove, Vec2(0.0f, 60.0f))),
                                                eased(engine::FadeIn::create(kMove))),
            engine::MoveBy::create(0.0333f, Vec2(0.0f, 2.0f)), nullptr));
    }
    if (_doneButton != nullptr) {
        const Vec2 home = _doneButton->getPosition();
        // Starts 37 below its place at y 141, that is at 104, rises to 147 and settles at 141. The
        // moves go to absolute points, so the button ends exactly at its saved place.
        _doneButton->setPosition(home - Vec2(0.0f, 37.0f));
        _doneButton->setCascadeOpacityEnabled(true);
        _doneButton->setOpacity(0);
        _doneButton->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.2333f),
            engine::Spawn::createWithTwoActions(eased(engine::MoveTo::create(0.0833f, home + Vec2(0.0f, 6.0f))),
                                                eased(engine::FadeIn::create(0.0833f))),
            engine::MoveTo::create(0.0333f, home), nullptr));
    }
}

void BQUIMapSpecialWeaponRoom::selectItem(BQUIMapSpecialWeaponRoomScrollPortrait* portrait, bool animated)
{
    // The old portrait is told first, while _selectedPortrait still points to it. showItemDetails
    // must run before updateBuyButton, since it sets the _price that the button is judged by.
    if (_selectedPortrait != nullptr) _selectedPortrait->deselect();
    _selectedPortrait = portrait;
    showItemDetails();
    if (animated) flash();
    updateBuyButton();
}

void BQUIMapSpecialWeaponRoom::flash()
{
    BQUIMapRoomMotion::flashOut(_flash);
}

void BQUIMapSpecialWeaponRoom::showItemDetails()
{
    if (_selectedPortrait == nullptr) return;
    const int item = _selectedPortrait->getPowerUpType();
    BQGamePowerUps* store = BQGamePowerUps::getInstance();
    const engine::ValueMap& config = store->getPowerUpConfig(item);
    // An image named items_portraits_0001.png gives description_items_portraits_0001.png, the
    // frame the large portrait was created with.
    const std::string frame = "description_" + BQUtils::getValue(config, "image").asString();
    _largePortrait->setSpriteFrame(frame);
    const std::pair<engine::Label*, const char*> texts[3] = {
        {_nameLabel, "name_text"}, {_descriptionLabel, "description_text"}, {_bottomLabel, "bottom_text"}};
    for (const auto& text : texts) {
        if (text.first != nullptr) {
            text.first->setString(BQLocalization::translate(BQUtils::getValue(config, text.second).asString(), ""));
        }
    }
    // Kept for updateBuyButton and buySelected, so the shown price and the charged one are the
    // same value.
    _price = store->getPowerUpCost(item);
    if (_buyButton != nullptr) _buyButton->setTitleText(std::to_string(_price));
    updateEquipButton();
    updateItemCount();
}

// Without a selection, updateBuyButton and updateEquipButton return early, so the buttons turned
// off here stay off.
void BQUIMapSpecialWeaponRoom::clearItemDetails()
{
    for (engine::Label* label : {_nameLabel, _descriptionLabel, _bottomLabel}) {
        if (label != nullptr) label->setString("");
    }
    if (_countLabel != nullptr) _countLabel->setString("0");
    if (_buyButton != nullptr) _buyButton->setEnabled(false);
    if (_equipButton != nullptr) _equipButton->setEnabled(false);
    _equipEnabled = false;
    engine::log("ERROR: BQUIMapSpecialWeaponRoom: the item list is empty");
}

void BQUIMapSpecialWeaponRoom::updateEquipButton()
{
    if (_equipButton == nullptr || _selectedPortrait == nullptr) return;
    // Asks the slots, not the store, so the slots must be refreshed before this is called.
    const bool equipped = isItemEquipped(_selectedPortrait->getPowerUpType());
    const std::string image = equipped ? "items_power_buttons_0003.png" : "items_power_buttons_0002.png";
    _equipButton->loadTextures(image, image, image, engine::ui::Button::TextureResType::PLIST);
    _equipButton->setTitleText(BQLocalization::translate(equipped ? "BUTTON_EQUIPPED" : "BUTTON_EQUIP"));
    setTitleLook(_equipButton, equipped ? kEquippedTitle : kEquipTitle,
                 equipped ? &kEquippedOutline : &kEquipOutline);
    // An equipped item's button stays but its presses do nothing.
    _equipEnabled = !equipped;
}

void BQUIMapSpecialWeaponRoom::updateBuyButton()
{
    if (_buyButton == nullptr || _selectedPortrait == nullptr) return;
    // A price equal to the gems held is affordable: 30 gems buy an item for 30, 29 do not.
    const bool affordable = _price <= BQGameProgress::getInstance()->getGems();
    _buyButton->setEnabled(affordable);
    setTitleLook(_buyButton, affordable ? kBuyTitle : engine::RGBByteColor(82, 82, 82),
                 affordable ? &kBuyOutline : nullptr);
    const char* program = affordable ? engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP
                                     : engine::GLProgram::SHADER_NAME_UI_GRAY_SCALE;
    if (engine::GLProgramState* state = engine::GLProgramState::getOrCreateWithGLProgramName(program)) {
        if (_gemIcon != nullptr) _gemIcon->setGLProgramState(state);
    }
}

void BQUIMapSpecialWeaponRoom::updateItemCount()
{
    if (_countLabel == nullptr || _selectedPortrait == nullptr) return;
    _countLabel->setString(
        std::to_string(BQGamePowerUps::getInstance()->getPowerUpAmount(_selectedPortrait->getPowerUpType())));
}

void BQUIMapSpecialWeaponRoom::updateGemsLabel()
{
    if (_gemsLabel != nullptr) _gemsLabel->setString(std::to_string(BQGameProgress::getInstance()->getGems()));
}

bool BQUIMapSpecialWeaponRoom::buySelected()
{
    if (_selectedPortrait == nullptr || _price > BQGameProgress::getInstance()->getGems()) return false;
    // The item is added before the gems are taken, so a refused addition costs nothing.
    if (!BQGamePowerUps::getInstance()->addPowerUpAmount(_selectedPortrait->getPowerUpType(), 1)) return false;
    BQGameProgress::getInstance()->addGems(-_price);
    // Has the slots update their counts, as the same item may be equipped.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_buy_item");
    // The rising number in playBuyEffect copies the count label's text, so the count is updated
    // first; the buy button comes last, after the gems have dropped. With 50 gems and a price of
    // 30, one purchase leaves 20 and disables the button.
    updateItemCount();
    playBuyEffect();
    updateBuyButton();
    return true;
}

void BQUIMapSpecialWeaponRoom::playBuyEffect()
{
    flash();
    if (_countLabel == nullptr) return;
    // The count label belongs to the portrait, so the effect and the rising number must be added
    // there too for this position to fit.
    const Vec2 at = _countLabel->getPosition() + Vec2(0.0f, -5.0f);
    const engine::ValueMap effect = BQUtils::getValue(_uiSettings, "fx_buy").asValueMap();
    if (BQGameObject* fx = BQGameObject::create(effect, at)) {
        engine::ActionInterval* run = fx->createAnimate("run");
        if (run != nullptr) {
            // The effect removes itself when the animation ends; without an animation it is
            // removed at once instead of staying on the portrait.
            fx->runAction(engine::Sequence::createWithTwoActions(run, engine::RemoveSelf::create(true)));
        } else {
            engine::log("ERROR: BQUIMapSpecialWeaponRoom: the purchase effect has no animation run");
            fx->runAction(engine::RemoveSelf::create(true));
        }
        _largePortrait->addChild(fx, 2);
    }
    engine::Label* rising = BQUIUtils::createLabel(_countLabel->getString(),
                                                   BQLocalization::getFontPath("Comic_Book.ttf"), 15,
                                                   engine::RGBByteColor(255, 255, 255), at + Vec2(0.0f, -3.0f),
                                                   engine::Size::ZERO, Vec2(0.5f, 0.5f));
    if (rising == nullptr) return;
    _largePortrait->addChild(rising, 3);
    rising->setScale(1.21f);
    // The copy grows from 1.21 to 2.05 and fades within about 0.4 seconds, then removes itself; no
    // field points to it, so nothing has to be cleared.
    rising->runAction(engine::Sequence::create(
        engine::Spawn::createWithTwoActions(eased(engine::ScaleTo::create(0.166f, 1.374f)),
                                            eased(engine::FadeIn::create(0.166f))),
        engine::Spawn::createWithTwoActions(eased(engine::ScaleTo::create(0.233f, 2.05f)),
                                            eased(engine::FadeOut::create(0.233f))),
        engine::RemoveSelf::create(true), nullptr));
}

void BQUIMapSpecialWeaponRoom::onEquipPressed()
{
    if (_busy || isClosing() || _choosingSlot || !_equipEnabled) return;
    startSlotChoice();
}

// Empty slots hold item 0, so asking for 0 means asking whether a slot is free.
bool BQUIMapSpecialWeaponRoom::isItemEquipped(int item) const
{
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) {
        if (slot->getEquippedItem() == item) return true;
    }
    return false;
}

void BQUIMapSpecialWeaponRoom::refreshSlots()
{
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) slot->refresh();
    // After the loop, because the button's look depends on what the slots now hold.
    updateEquipButton();
}

namespace {

void darken(engine::Sprite* overlay)
{
    if (overlay == nullptr) return;
    // Cancels a fade-out still running from endSlotChoice, whose last step would hide the overlay
    // again in the middle of the new choice.
    overlay->stopAllActions();
    overlay->setVisible(true);
    overlay->runAction(engine::FadeTo::create(0.1f, 170));
}

} // namespace

void BQUIMapSpecialWeaponRoom::startSlotChoice()
{
    // _busy stays false here: slots refuse touches while the room is busy, and the choice depends
    // on a slot being tapped.
    _choosingSlot = true;
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) slot->startWobble();
    darken(_darkOverlay);
    // From now on a tap beside the panel is caught by the cover and can end the choice in
    // onCoverTouch.
    if (auto* cover = dynamic_cast<SWCoverLayer*>(_slotCover)) cover->setTouchThrough(false);
}

// Ends a drag as well as a choice, and also runs after a plain tap on a slot, so it must cope with
// neither being active. Each slot's _dragging is cleared here, so whatever needs it has to run
// before.
void BQUIMapSpecialWeaponRoom::endSlotChoice()
{
    _choosingSlot = false;
    _busy = false;
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) slot->resetState();
    if (_darkOverlay != nullptr) {
        _darkOverlay->stopAllActions();
        _darkOverlay->runAction(
            engine::Sequence::createWithTwoActions(engine::FadeOut::create(0.1f), engine::Hide::create()));
    }
    if (auto* cover = dynamic_cast<SWCoverLayer*>(_slotCover)) cover->setTouchThrough(true);
}

void BQUIMapSpecialWeaponRoom::startSlotDrag(int /*item*/, engine::Touch* /*touch*/)
{
    // Blocks the buttons and new touches on slots; the slot being dragged already owns its touch
    // and keeps getting its moves.
    _busy = true;
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) slot->startWobble();
    darken(_darkOverlay);
}

BQUIMapSpecialWeaponEquippedSlot* BQUIMapSpecialWeaponRoom::dropTarget(int item, const Vec2& location) const
{
    if (_equippedBase == nullptr) return nullptr;
    // Slot positions are relative to the panel, so the finger's position is converted to the same
    // space.
    const Vec2 point = _equippedBase->convertToNodeSpace(location);
    BQUIMapSpecialWeaponEquippedSlot* nearest = nullptr;
    float best = kDropDistance;
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) {
        // Skips the slot the item came from. An empty slot holds 0 and differs from a dragged
        // item, so it counts as a target.
        if (slot->getEquippedItem() == item) continue;
        const float distance = slot->getPosition().distance(point);
        // The closest slot wins and must be nearer than kDropDistance; with two slots in range at
        // 30 and 20, the one at 20 is taken.
        if (distance < best) {
            best = distance;
            nearest = slot;
        }
    }
    return nearest;
}

void BQUIMapSpecialWeaponRoom::highlightDropTarget(int item, engine::Touch* touch)
{
    BQUIMapSpecialWeaponEquippedSlot* target = touch != nullptr ? dropTarget(item, touch->getLocation()) : nullptr;
    // With no target in range the comparison fails for each slot, so the former target shrinks
    // back.
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) slot->setHighlighted(slot == target);
}

bool BQUIMapSpecialWeaponRoom::dropOnSlot(int item, engine::Touch* touch)
{
    BQUIMapSpecialWeaponEquippedSlot* target = touch != nullptr ? dropTarget(item, touch->getLocation()) : nullptr;
    // Set just for the length of acceptDrop, which leads to swapEquippedItems; that method gets
    // item numbers and needs this to know the slot itself.
    _dropTarget = target;
    if (target != nullptr) target->acceptDrop(true, item);
    _dropTarget = nullptr;
    // After the swap, because flyIconFrom still needs to see the source slot as dragging.
    endSlotChoice();
    return target != nullptr;
}

void BQUIMapSpecialWeaponRoom::swapEquippedItems(int targetItem, int draggedItem)
{
    // Two empty slots hold the same item (none): the slot the item was dropped on is the target.
    BQUIMapSpecialWeaponEquippedSlot* target =
        _dropTarget != nullptr && _dropTarget->getEquippedItem() == targetItem ? _dropTarget : nullptr;
    BQUIMapSpecialWeaponEquippedSlot* dragged = nullptr;
    // With a known target the loop looks for the dragged item's slot alone. Without one, the first
    // other slot holding targetItem is taken as the target.
    for (BQUIMapSpecialWeaponEquippedSlot* slot : _slots) {
        if (slot == target) continue;
        if (dragged == nullptr && slot->getEquippedItem() == draggedItem) {
            dragged = slot;
        } else if (target == nullptr && slot->getEquippedItem() == targetItem) {
            target = slot;
        }
    }
    if (target == nullptr || dragged == nullptr) {
        engine::log("ERROR: BQUIMapSpecialWeaponRoom: no slots to swap items %d and %d", targetItem, draggedItem);
        return;
    }
    // Both flights start before either slot changes, since they copy the present icons. With item
    // 3 dropped on a slot holding 5, the target then equips 3 and the source 5; with an empty
    // target the source is given nothing, and what it shows comes from the refresh in equipItem.
    dragged->flyIconFrom(target);
    target->flyIconFrom(dragged);
    target->equipItem(draggedItem);
    if (targetItem != 0) dragged->equipItem(targetItem);
}

void BQUIMapSpecialWeaponRoom::onCoverTouch()
{
    // Busy means a drag or a returning icon is under way; ending the mode then would clear the
    // flag and reset the slots too early.
    if (_busy) return;
    endSlotChoice();
}

void BQUIMapSpecialWeaponRoom::hide()
{
    if (isClosing()) return;
    playExit();
    // The callback captures nothing and looks the running map up when it is called, so it needs
    // neither this room nor an old map pointer to be alive.
    closeMenu(true, [] {
        if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(false);
    });
}

void BQUIMapSpecialWeaponRoom::playExit()
{
    BQUIMapRoomMotion::sinkOut(_itemList);
    if (_itemList != nullptr) {
        // The items get their own exit besides the list's, as they got their own fade in
        // playIntro.
        for (engine::ui::Widget* item : _itemList->getItems()) BQUIMapRoomMotion::sinkOut(item);
    }
    for (engine::Node* node : {_scrollBackground, static_cast<engine::Node*>(_selectBarShadow),
                               static_cast<engine::Node*>(_gemsContainer), static_cast<engine::Node*>(_equippedBase),
                               _infoWindow, static_cast<engine::Node*>(_doneButton)}) {
        BQUIMapRoomMotion::sinkOut(node);
    }
}
