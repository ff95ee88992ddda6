/*
 * Builds the map's tower screen and drives it: a scroll list picks a tower, the middle shows its
 * portrait, texts, stats and powers, and a ring of slots holds the towers taken along. Choosing a
 * tower goes through selectTower to showTowerInfo, which reads the tower's config from
 * BQTowerMetagameData and ends in refreshActionButton. Equipping by button and dragging between
 * slots share the slots, the dim overlay and _slotDrag, and both finish in leaveEquipMode, which
 * reads the button and the equipped marks afresh from the store. init has a fixed order: title
 * scale and settings, then layout, slots and portrait list, because selecting a tower writes into
 * nodes made by the earlier steps.
 */
#include "game/rooms/towers/BQUIMapTowerRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/towers/BQUIMapTowerEquippedSlot.h"
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"
#include "game/rooms/towers/BQUIMapTowerRoomUnlockController.h"
#include "game/rooms/BQUIProgressBar.h"

#include <limits>
#include <new>

using engine::RGBAByteColor;
using engine::Vec2;

namespace {

constexpr int kFifthTower = 5;
// The dark overlay and the cover share layer 3 and the slots sit above them on 4, so the ring
// stays bright while the rest of the room is darkened. Raising the overlay or lowering the slots
// would dim the very places the player has to choose from.
constexpr int kSlotCoverZ = 3;
constexpr int kDimZ = 3;
constexpr int kSlotsZ = 4;
constexpr int kControllerZ = 10;
constexpr int kHelpZ = 10;
constexpr float kTitleFit = 160.0f;
constexpr float kEaseRate = 2.0f;
constexpr uint8_t kDim = 125;
constexpr uint8_t kDimmedText = 40;
const char* const kButtonFrames[3] = {"map_ui_common_portraits_big_button_0001.png",
                                      "map_ui_common_portraits_big_button_0002.png",
                                      "map_ui_common_portraits_big_button_0003.png"};
// Slot positions and their places in the ring, in the ring's child order.
const struct {
    int position;
    // Offset from the ring's centre in _slotContainer's space. nearestSlot measures finger
    // distances in this same space, so a slot moved here takes its drop area with it.
    Vec2 place;
} kSlots[5] = {{4, Vec2(0.0f, -90.0f)},
               {0, Vec2(-56.0f, 83.0f)},
               {1, Vec2(56.0f, 83.0f)},
               {2, Vec2(-88.0f, -15.0f)},
               {3, Vec2(88.0f, -15.0f)}};

engine::ActionInterval* eased(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, kEaseRate);
}

engine::Sprite* sprite(const std::string& frame, engine::Node* parent, const Vec2& position, int z = 0)
{
    return BQUIMapRoomSprites::sprite(frame, parent, position, z, "BQUIMapTowerRoom");
}

// Makes a frame stretched to the given size. When the image is missing, an empty node of the same
// size takes its place, so callers can add children to the result without a null check.
engine::Node* panel(const std::string& frame, const engine::Size& size, engine::Node* parent, const Vec2& position)
{
    engine::Node* made = engine::ui::Scale9Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: BQUIMapTowerRoom: no frame %s", frame.c_str());
        made = engine::Node::create();
    }
    made->setContentSize(size);
    made->setPosition(position);
    made->setCascadeOpacityEnabled(true);
    parent->addChild(made);
    return made;
}

// Measures a translated text by building a label that is never added to a parent. A label that
// cannot be made counts as 0 wide, which never causes titles to shrink.
float widthOf(const std::string& key, int size)
{
    engine::Label* label = BQUIUtils::createLabel(BQLocalization::translate(key),
                                                  BQLocalization::getFontPath("ObelixPro.ttf"), size,
                                                  engine::RGBByteColor(255, 255, 255), Vec2(), engine::Size::ZERO,
                                                  Vec2(0.5f, 0.5f));
    return label != nullptr ? label->getContentSize().width : 0.0f;
}

// Keeps the node invisible for 0.15 s, then grows it from 0.82 to 1.03 while fading in, and
// settles at 1.0, about 0.3 s in all. The final scale is fixed, so a node meant to rest at another
// scale would lose it here.
void pop(engine::Node* node)
{
    if (node == nullptr) return;
    node->setCascadeOpacityEnabled(true);
    node->setOpacity(0);
    node->setScale(0.82f);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.15f),
        engine::Spawn::createWithTwoActions(eased(engine::ScaleTo::create(0.115f, 1.03f)),
                                            eased(engine::FadeIn::create(0.115f))),
        engine::ScaleTo::create(0.03f, 1.0f), nullptr));
}

// Moves from wherever the node stands to target, then makes a short correction to rest. The
// position given in createLayout is therefore just the starting point: the scroll background
// starts at y 656, runs to 604 and settles at 610.
void dropIn(engine::Node* node, float delay, const Vec2& target, const Vec2& rest)
{
    if (node == nullptr) return;
    node->setCascadeOpacityEnabled(true);
    node->setOpacity(0);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::createWithTwoActions(eased(engine::MoveTo::create(0.115f, target)),
                                            eased(engine::FadeTo::create(0.115f, 255))),
        engine::MoveTo::create(0.0333f, rest), nullptr));
}

// Takes the current position as the resting place, starts 37 below it, overshoots by 6 and comes
// back. Calling it again while the node is still moving would record a halfway point as home and
// leave the node there.
void rise(engine::Node* node, float delay)
{
    if (node == nullptr) return;
    node->setCascadeOpacityEnabled(true);
    const Vec2 home = node->getPosition();
    node->setPosition(home - Vec2(0.0f, 37.0f));
    node->setOpacity(0);
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::createWithTwoActions(eased(engine::MoveTo::create(0.0833f, home + Vec2(0.0f, 6.0f))),
                                            eased(engine::FadeIn::create(0.0833f))),
        engine::MoveTo::create(0.0333f, home), nullptr));
}

// Stops the running fade before starting a new one, since two fades on one label would both write
// its opacity each frame. A null label is skipped.
void fadeTexts(engine::Label* name, engine::Label* description, uint8_t opacity)
{
    for (engine::Label* label : {name, description}) {
        if (label == nullptr) continue;
        label->stopAllActions();
        label->runAction(engine::FadeTo::create(0.1f, opacity));
    }
}

} // namespace

// Two-step construction: an object whose init fails is deleted at once and null is returned. A
// finished room is autoreleased, so the caller has to add it to a parent or retain it to keep it.
BQUIMapTowerRoom* BQUIMapTowerRoom::create()
{
    auto* room = new (std::nothrow) BQUIMapTowerRoom();
    if (room == nullptr) return nullptr;
    if (!room->init()) {
        delete room;
        return nullptr;
    }
    room->autorelease();
    return room;
}

// One width above 160 is enough to shrink the title in all three states, so the text size doesn't
// jump when the button changes state. Widths of 150, 120 and 171 give 0.8, while exactly 160 still
// gives 1.0.
float BQUIMapTowerRoom::titleScaleFor(float equipped, float equip, float locked)
{
    return equipped > kTitleFit || equip > kTitleFit || locked > kTitleFit ? 0.8f : 1.0f;
}

std::string BQUIMapTowerRoom::lockedTitle(const std::string& format, int unlockLevel)
{
    return BQUIMapHeroRoom::lockedTitle(format, unlockLevel);
}

// Returns false only when initMenu fails; a cover, button or list that could not be created is
// left null, and the code using those members checks for it.
bool BQUIMapTowerRoom::init()
{
    if (!initMenu(true, 0)) return false;
    BQGameAnalytics::getInstance()->onTowerRoomOpened();
    _slotCover = SWCoverLayer::create(this);
    if (_slotCover != nullptr) {
        _slotCover->setOpacity(0);
        _slotCover->setAnchorPoint(Vec2(0.0f, 0.0f));
        // The cover starts out letting touches through, so the room works normally. enterEquipMode
        // makes it catch them and leaveEquipMode opens it again.
        _slotCover->setTouchThrough(true);
        addChild(_slotCover, kSlotCoverZ);
    }
    _doneButton = BQUIUtils::createCommonButton(
        BQLocalization::translate("BUTTON_DONE"), Vec2(915.0f, 141.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
            // Once the room is closing, the button ignores further touches, so a second tap during
            // the exit plays no press animation.
            if (widget == nullptr || isClosing()) return;
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(widget);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(widget);
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            BQUIUtils::playPressAnimation(widget, "generic_button");
            hide();
        });
    if (_doneButton != nullptr) {
        _doneButton->setSwallowTouches(false);
        addChild(_doneButton);
    }
    // Has to come before createLayout, which already applies this scale to the new button's title.
    // The locked text is measured as the bare format, before a level number is put in.
    _buttonTitleScale = titleScaleFor(widthOf("EQUIPPED", 29), widthOf("EQUIP", 29), widthOf("TOWER_LOCKED", 23));
    _uiSettings = BQTowerMetagameData::getInstance()->getUiConfig();
    const float scale = BQUtils::getWideScreenScale();
    createLayout(scale);
    createEquippedSlots();
    BQGameSave* save = BQGameSave::getInstance();
    // The tutorial for the newly unlocked tower takes precedence over the general tip; the tip
    // stays unmarked in that case and can appear on a later visit. The tutorial flag is set before
    // a tower is selected because refreshEquipButton asks for it to decide on the glow.
    if (BQGameProgress::getInstance()->isTowerUnlocked(kFifthTower) && !save->getUnlockTowerShowed()) {
        setUnlockTutorial(true);
        if (BQUIMapTowerRoomUnlockController* controller = BQUIMapTowerRoomUnlockController::create()) {
            addChild(controller, kControllerZ);
        }
    } else if (!save->getShowedTipTowerRoom()) {
        BQMapScene* map = BQMapScene::getRunning();
        BQUIHelp* help = map != nullptr ? BQUIHelp::create(0) : nullptr;
        if (help != nullptr) map->addChildToUILayer(help, kHelpZ);
        // Set before playIntro runs, which reads this flag to choose the brightness of the tower
        // texts.
        save->setShowedTipTowerRoom(true);
        save->setSaveRequested(true);
    }
    createPortraitList();
    refreshEquippedMarks();
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The lambdas capture this, so the listeners are tied to the room's node by scene graph
    // priority: they are removed together with it and cannot fire on a deleted room. The first
    // event dims the name and description, the second brings them back.
    dispatcher->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_tower_skill_selected", [this](engine::EventCustom*) { dimTowerTexts(); }),
        this);
    dispatcher->addEventListenerWithSceneGraphPriority(
        engine::EventListenerCustom::create("on_tower_room_show_text",
                                            [this](engine::EventCustom*) { showTowerTexts(); }),
        this);
    playIntro();
    finishMenu();
    // Counterpart of the false set by hide's closing callback; the two must stay paired or the map
    // keeps a wrong idea of whether a room is open.
    if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(true);
    return true;
}

// Creates the nodes at the places where the intro starts, which for the portrait and the info
// window are not their final ones. To move one of those, change the rest position in playIntro as
// well. The scale is used just for the dark overlay.
void BQUIMapTowerRoom::createLayout(float scale)
{
    _infoWindow = panel("heroroom_info_window.png", engine::Size(350.0f, 195.0f), this, Vec2(816.0f, 454.0f));
    const engine::ValueVector& statPositions = BQUtils::getValue(_uiSettings, "stat_positions").asValueVector();
    for (int i = 0; i < 3; ++i) {
        // Positions come from the settings; a missing one falls back to rows 35 apart, so i = 2
        // lands at (40, 30). The bar goes 52 to the right of its icon.
        const Vec2 place = i < static_cast<int>(statPositions.size()) ? BQUtils::getVec2(statPositions[i].asValueMap())
                                                                       : Vec2(40.0f, 100.0f - 35.0f * i);
        _statIcons[i] = sprite("towerselect_stats_icons_000" + std::to_string(i + 1) + ".png", _infoWindow, place);
        _statBars[i] = BQUIProgressBar::create(place + Vec2(52.0f, 0.0f), 0, 100, "towerselect_stats_bar_background.png",
                                               "towerselect_stats_bar.png", true, Vec2(0.0f, 5.0f));
        if (_statBars[i] != nullptr) {
            _statBars[i]->setCascadeOpacityEnabled(true);
            _infoWindow->addChild(_statBars[i]);
        }
    }
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    // The texts given here are fillers that showTowerInfo replaces as soon as a tower is selected.
    _nameLabel = BQUIUtils::createLabel("Title", comic, 16, engine::RGBByteColor(255, 212, 64), Vec2(13.0f, 180.0f),
                                        engine::Size::ZERO, Vec2(0.0f, 1.0f));
    _descriptionLabel = BQUIUtils::createLabel("Description", comic, 16, engine::RGBByteColor(229, 228, 195),
                                               Vec2(13.0f, 158.0f), engine::Size(320.0f, 100.0f), Vec2(0.0f, 1.0f));
    for (engine::Label* label : {_nameLabel, _descriptionLabel}) {
        if (label != nullptr) _infoWindow->addChild(label);
    }
    _equippedTitleFrame = sprite("items_power_dizezu_title_frame.png", this, Vec2(185.0f, 510.0f));
    _equippedTitleFrame->setCascadeOpacityEnabled(true);
    const engine::Size frame = _equippedTitleFrame->getContentSize();
    if (engine::Label* title = BQUIUtils::createLabel(
            BQLocalization::translate("HERO_ROOM_EQUIPPED_TOWERS"), comic, 16, engine::RGBByteColor(229, 228, 195),
            Vec2(frame.width / 2.0f, frame.height / 2.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f))) {
        title->enableOutline(RGBAByteColor(38, 46, 69, 255), 2);
        _equippedTitleFrame->addChild(title);
    }
    _powersTitleFrame = panel("items_power_dizezu_title_frame.png", engine::Size(346.0f, 30.0f), this,
                              Vec2(816.0f, 311.0f));
    if (engine::Label* title = BQUIUtils::createLabel(
            BQLocalization::translate("HERO_ROOM_POWERS_TITLE"), comic, 16, engine::RGBByteColor(255, 212, 64),
            Vec2(174.0f, 15.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f))) {
        title->enableOutline(RGBAByteColor(38, 46, 69, 255), 2);
        _powersTitleFrame->addChild(title);
    }
    _powersBase = sprite("towerselect_powers_base_detail.png", this, Vec2(810.0f, 240.0f));
    _largePortrait = sprite("towerselect_portraits_big_0001.png", this, Vec2(486.0f, 286.0f));
    _largePortrait->setCascadeOpacityEnabled(true);
    const engine::Size big = _largePortrait->getContentSize();
    _largePortraitFrame =
        sprite("heroroom_portraits_big_frame.png", _largePortrait, Vec2(big.width / 2.0f, big.height / 2.0f - 8.0f), 1);
    // A sprite with no image gets its size from the texture rect. As a child at z 0 it covers the
    // portrait picture but stays below the frame and the action button, both at z 1, so a flash
    // whitens the picture alone.
    _portraitFlash = engine::Sprite::create();
    _portraitFlash->setTextureRect(engine::Rect(0.0f, 0.0f, 248.0f, 360.0f));
    _portraitFlash->setPosition(Vec2(big.width / 2.0f, big.height / 2.0f + 2.0f));
    _portraitFlash->setVisible(false);
    _largePortrait->addChild(_portraitFlash);
    _actionButton = BQUIUtils::createButtonWithTitle(
        kButtonFrames[0], kButtonFrames[0], kButtonFrames[0], "EQUIP", BQLocalization::getFontPath("ObelixPro.ttf"), 27,
        engine::RGBByteColor(49, 28, 69), Vec2(big.width / 2.0f, 23.0f),
        [this](engine::Ref*, engine::ui::Widget::TouchEventType type) { onActionButtonTouch(static_cast<int>(type)); });
    if (_actionButton != nullptr) {
        if (engine::Label* title = _actionButton->getTitleRenderer()) {
            title->setScale(_buttonTitleScale);
            title->enableOutline(RGBAByteColor(205, 164, 255, 255), 3);
            const int language = BQGameSave::getInstance()->getLanguage();
            if (language >= 7 && language <= 10) title->setLineSpacing(-10.0f);
        }
        // Being a child of the portrait, the button follows it through the intro and exit
        // movements without any animation of its own.
        _largePortrait->addChild(_actionButton, 1);
    }
    _dimOverlay = engine::Sprite::create();
    // Dividing by the scale makes the rectangle fill the visible area, and half the difference
    // centres it on the 1024 by 768 design area. At a scale of 0.8 it is 1280 by 960 and starts at
    // (-128, -96).
    const engine::Size screen(1024.0f / scale, 768.0f / scale);
    _dimOverlay->setTextureRect(engine::Rect(0.0f, 0.0f, screen.width, screen.height));
    _dimOverlay->setColor(engine::RGBByteColor(0, 0, 0));
    _dimOverlay->setAnchorPoint(Vec2(0.0f, 0.0f));
    _dimOverlay->setPosition(Vec2((1024.0f - screen.width) / 2.0f, (768.0f - screen.height) / 2.0f));
    _dimOverlay->setOpacity(kDim);
    _dimOverlay->setVisible(false);
    addChild(_dimOverlay, kDimZ);
    const float shadowX[3] = {713.0f, 813.0f, 913.0f};
    for (int i = 0; i < 3; ++i) _powersShadows[i] = sprite("towerselect_powers_shadow.png", this, Vec2(shadowX[i], 195.0f));
    _quickMenuShadows[0] = sprite("towerselect_quickmenu_shadow.png", this, Vec2(184.0f, 176.0f));
    _quickMenuShadows[1] = sprite("towerselect_quickmenu_shadow.png", this, Vec2(810.0f, 302.0f), -1);
}

// The ring is added first and at the same depth, so it lies under the slots. Slots that fail to be
// created are left out, and getSlots simply returns fewer.
void BQUIMapTowerRoom::createEquippedSlots()
{
    _slotContainer = engine::Node::create();
    _slotContainer->setPosition(Vec2(184.0f, 346.0f));
    addChild(_slotContainer, kSlotsZ);
    _ring = sprite("towerselect_quickmenu__ring.png", _slotContainer, Vec2());
    for (const auto& slot : kSlots) {
        if (BQUIMapTowerEquippedSlot* made = BQUIMapTowerEquippedSlot::create(slot.place, slot.position, this)) {
            _slotContainer->addChild(made);
        }
    }
}

// Fills the list in the order of the settings' "positions" keys. It needs the layout and the slots
// in place, because selecting a tower updates the labels, the button, the overlay and the slots.
void BQUIMapTowerRoom::createPortraitList()
{
    _scrollBackground = panel("map_ui_common_scroll_background.png", engine::Size(964.0f, 116.0f), this,
                              Vec2(518.0f, 656.0f));
    _portraitList = BQUIUtils::createListView(Vec2(518.0f, 655.0f), Vec2(0.5f, 0.5f), engine::Size(924.0f, 81.0f), "",
                                              2, 0.0f);
    if (_portraitList == nullptr) return;
    addChild(_portraitList);
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    int index = 0;
    for (const engine::Value& key : BQUtils::getValue(_uiSettings, "positions").asValueVector()) {
        BQUIMapTowerRoomScrollPortrait* portrait =
            BQUIMapTowerRoomScrollPortrait::create(store->getTowerIndex(key.asString()), this);
        if (portrait == nullptr) continue;
        _portraitList->pushBackItem(portrait);
        // Counted up only for portraits that were made, so the indices have no gaps: if the second
        // of three fails, the third gets index 1.
        portrait->setListIndex(index++);
    }
    // The list places its items at its first drawing; a tap may come before a frame is drawn.
    _portraitList->forceDoLayout();
    // The room opens with the first tower chosen and without animation, so _selectedPortrait is
    // set before the intro plays.
    if (!_portraitList->getItems().empty()) {
        if (auto* first = dynamic_cast<BQUIMapTowerRoomScrollPortrait*>(_portraitList->getItems().front())) {
            first->select(false);
        }
    }
}

void BQUIMapTowerRoom::refreshEquippedMarks()
{
    if (_portraitList == nullptr) return;
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    for (engine::ui::Widget* item : _portraitList->getItems()) {
        if (auto* portrait = dynamic_cast<BQUIMapTowerRoomScrollPortrait*>(item)) {
            portrait->setEquippedMark(store->isTowerSelected(portrait->getTower()));
        }
    }
}

// Must run after the first selection, since the skill items it raises are the ones created for
// that tower. Items made by later selections appear without this motion.
void BQUIMapTowerRoom::playIntro()
{
    pop(_slotContainer);
    pop(_equippedTitleFrame);
    pop(_quickMenuShadows[0]);
    dropIn(_largePortrait, 0.0833f, Vec2(486.0f, 346.0f), Vec2(486.0f, 348.0f));
    if (_portraitList != nullptr) {
        _portraitList->setCascadeColorEnabled(true);
        dropIn(_portraitList, 0.0665f, Vec2(518.0f, 603.0f), Vec2(518.0f, 609.0f));
        // The items fade in over 0.23 s, twice as long as the list itself, so the portraits become
        // visible gradually while the strip is already in place.
        for (engine::ui::Widget* item : _portraitList->getItems()) {
            item->setCascadeOpacityEnabled(true);
            item->setOpacity(0);
            item->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.0665f),
                                                                   eased(engine::FadeIn::create(0.23f))));
        }
    }
    dropIn(_scrollBackground, 0.0665f, Vec2(518.0f, 604.0f), Vec2(518.0f, 610.0f));
    dropIn(_infoWindow, 0.1f, Vec2(816.0f, 422.0f), Vec2(816.0f, 428.0f));
    // At this point the tip flag is false only if init took the tutorial branch and the tip had
    // not been shown before; the texts then come in faint, at 40 of 255.
    const uint8_t textOpacity = BQGameSave::getInstance()->getShowedTipTowerRoom() ? 255 : kDimmedText;
    for (engine::Label* label : {_nameLabel, _descriptionLabel}) {
        if (label == nullptr) continue;
        // Filling in the tower starts a fade to full opacity through showTowerTexts; left running,
        // it would fight the delayed fade below.
        label->stopAllActions();
        label->setOpacity(0);
        label->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.1f),
                                                                eased(engine::FadeTo::create(0.115f, textOpacity))));
    }
    if (_powersTitleFrame != nullptr) {
        _powersTitleFrame->setOpacity(0);
        _powersTitleFrame->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.166f),
                                                                           eased(engine::FadeIn::create(0.1f))));
    }
    pop(_quickMenuShadows[1]);
    rise(_powersBase, 0.1333f);
    for (BQUIMapInfoItemTowerRoomSkillItem* item : _skillItems) rise(item, 0.1333f);
    // The three shadows start about 0.033 s apart, which makes them come up as a wave from left to
    // right.
    rise(_powersShadows[0], 0.1333f);
    rise(_powersShadows[1], 0.16666f);
    rise(_powersShadows[2], 0.19999f);
    rise(_doneButton, 0.2333f);
}

// Choosing a tower also ends equip mode and a slot drag, through leaveEquipMode. Choosing the
// current one again refreshes its details without hiding its selection mark.
void BQUIMapTowerRoom::selectTower(BQUIMapTowerRoomScrollPortrait* portrait, bool animated)
{
    if (portrait == nullptr) return;
    if (_selectedPortrait != nullptr && _selectedPortrait != portrait) _selectedPortrait->hideSelection();
    _selectedPortrait = portrait;
    showTowerInfo();
    if (animated) BQUIMapRoomMotion::flashOut(_portraitFlash, 204.0f, 0.1333f);
    leaveEquipMode();
}

// Rebuilds the whole detail side for _selectedPortrait. Skill and special items are thrown away
// and created anew, while the labels, icons and bars are reused.
void BQUIMapTowerRoom::showTowerInfo()
{
    if (_selectedPortrait == nullptr) return;
    const engine::ValueMap& config = BQTowerMetagameData::getInstance()->getTowerConfig(_selectedPortrait->getTower());
    const std::string large = BQUtils::getValue(config, "room_portrait_large").asString();
    // An empty name keeps the picture of the tower shown before.
    if (!large.empty()) _largePortrait->setSpriteFrame(large);
    if (_nameLabel != nullptr) {
        _nameLabel->setString(BQLocalization::translate(BQUtils::getValue(config, "text_name").asString()));
    }
    if (_descriptionLabel != nullptr) {
        _descriptionLabel->setString(
            BQLocalization::translate(BQUtils::getValue(config, "text_description").asString()));
    }
    // The old items are dismissed while the lists still hold them; clearing first would lose the
    // pointers and leave the old icons on screen.
    for (BQUIMapInfoItemTowerRoomSkillItem* item : _skillItems) item->dismiss();
    for (BQUIMapInfoItemTowerRoomSpecialItem* item : _specialItems) item->dismiss();
    _skillItems.clear();
    _specialItems.clear();

    const engine::ValueVector& iconPositions = BQUtils::getValue(_uiSettings, "skill_icon_positions").asValueVector();
    const engine::ValueVector& skills = BQUtils::getValue(config, "skills").asValueVector();
    // The shorter of the two lists sets the limit: four skills with three icon positions give
    // three icons.
    for (std::size_t i = 0; i < skills.size() && i < iconPositions.size(); ++i) {
        BQUIMapInfoItemTowerRoomSkillItem* item = BQUIMapInfoItemTowerRoomSkillItem::create();
        if (item == nullptr) continue;
        item->setPosition(BQUtils::getVec2(iconPositions[i].asValueMap()));
        // Works on a copy, so the highlight frame is added for this item without changing the
        // tower's stored config.
        engine::ValueMap entry = skills[i].asValueMap();
        entry["icon_selected"] = engine::Value("towerselect_powers_0001.png");
        item->setConfiguration(entry);
        addChild(item, 0);
        _skillItems.pushBack(item);
    }
    // Both lists must be complete before an item receives them, which is why the groups are handed
    // over in separate loops after creation. An item created first would otherwise not know the
    // ones that follow.
    BQUIMapInfoItem::ItemList skillList;
    BQUIMapInfoItem::ItemList specialList;
    for (BQUIMapInfoItemTowerRoomSkillItem* item : _skillItems) skillList.pushBack(item);
    Vec2 point(368.0f, 472.0f);
    for (const engine::Value& special : BQUtils::getValue(config, "special").asValueVector()) {
        BQUIMapInfoItemTowerRoomSpecialItem* item = BQUIMapInfoItemTowerRoomSpecialItem::create();
        if (item == nullptr) continue;
        item->setPosition(point);
        engine::ValueMap entry = special.asValueMap();
        entry["icon_selected"] = engine::Value("towerselect_portraits_big_atributesicons_0001.png");
        item->setConfiguration(entry);
        addChild(item, 2);
        _specialItems.pushBack(item);
        specialList.pushBack(item);
        // Special items stack downwards: the first at y 472, the second at 417, the third at 362.
        // A failed one leaves no hole, because the step is taken only after an item was added.
        point.y -= 55.0f;
    }
    for (BQUIMapInfoItemTowerRoomSpecialItem* item : _specialItems) {
        item->setGroupItems(specialList);
        item->setOtherGroupItems(skillList);
    }
    for (BQUIMapInfoItemTowerRoomSkillItem* item : _skillItems) {
        item->setGroupItems(skillList);
        item->setOtherGroupItems(specialList);
    }
    const engine::ValueVector& stats = BQUtils::getValue(config, "stats").asValueVector();
    // The room has three stat rows, so further entries are ignored, and rows without an entry keep
    // what they showed.
    for (int j = 0; j < 3 && j < static_cast<int>(stats.size()); ++j) {
        const engine::ValueMap& stat = stats[j].asValueMap();
        const std::string icon = BQUtils::getValue(stat, "icon").asString();
        if (_statIcons[j] != nullptr && !icon.empty()) _statIcons[j]->setSpriteFrame(icon);
        if (_statBars[j] != nullptr) _statBars[j]->setValue(BQUtils::getValue(stat, "percentage").asInt(), false, 0.2f);
    }
    refreshActionButton();
    // A skill chosen for the previous tower may have dimmed the texts; its item is gone now, so
    // they are brought back here.
    showTowerTexts();
}

// Needs an existing _actionButton, which refreshActionButton checks before any path leads here.
// Outline and scale are set again with each text, since the states differ in size, colours and
// outline width.
void BQUIMapTowerRoom::setActionTitle(const std::string& text, int size, const RGBAByteColor& colour,
                                      const RGBAByteColor& outline, int outlineWidth)
{
    _actionButton->setTitleFontSize(static_cast<float>(size));
    _actionButton->setTitleColor(engine::RGBByteColor(colour.r, colour.g, colour.b));
    _actionButton->setTitleText(text);
    if (engine::Label* title = _actionButton->getTitleRenderer()) {
        title->enableOutline(outline, outlineWidth);
        title->setScale(_buttonTitleScale);
    }
}

void BQUIMapTowerRoom::stopButtonGlow()
{
    if (_buttonGlow == nullptr) return;
    _buttonGlow->stopAllActions();
    _buttonGlow->setVisible(false);
}

// Chooses between three looks: locked, equipped and ready to equip. A locked tower is handled
// here, the other two in refreshEquipButton, which relies on the null checks made on this line's
// behalf below.
void BQUIMapTowerRoom::refreshActionButton()
{
    if (_actionButton == nullptr || _selectedPortrait == nullptr) return;
    const int tower = _selectedPortrait->getTower();
    if (BQTowerMetagameData::getInstance()->isTowerUnlocked(tower)) {
        refreshEquipButton();
        return;
    }
    _actionButton->loadTextures(kButtonFrames[2], kButtonFrames[2], kButtonFrames[2],
                                engine::ui::Button::TextureResType::PLIST);
    // Disabled so that a tap on a locked tower cannot start equip mode; the unlocked, unequipped
    // state switches it on again.
    _actionButton->setEnabled(false);
    const int unlockLevel = BQGameProgress::getInstance()->getTowerUnlockLevel(tower);
    setActionTitle(lockedTitle(BQLocalization::translate("TOWER_LOCKED"), unlockLevel), 23,
                   RGBAByteColor(53, 22, 18, 255), RGBAByteColor(226, 130, 118, 255), 2);
    stopButtonGlow();
}

void BQUIMapTowerRoom::refreshEquipButton()
{
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    const int tower = _selectedPortrait->getTower();
    if (store->isTowerSelected(tower)) {
        _actionButton->loadTextures(kButtonFrames[1], kButtonFrames[1], kButtonFrames[1],
                                    engine::ui::Button::TextureResType::PLIST);
        _actionButton->setEnabled(false);
        setActionTitle(BQLocalization::translate("EQUIPPED"), 27, RGBAByteColor(45, 32, 23, 255),
                       RGBAByteColor(209, 176, 162, 255), 3);
        stopButtonGlow();
        return;
    }
    _actionButton->loadTextures(kButtonFrames[0], kButtonFrames[0], kButtonFrames[0],
                                engine::ui::Button::TextureResType::PLIST);
    _actionButton->setEnabled(true);
    setActionTitle(BQLocalization::translate("EQUIP"), 27, RGBAByteColor(49, 28, 69, 255),
                   RGBAByteColor(205, 164, 255, 255), 3);
    // The glow belongs to the tutorial and starts for a tower that still counts as new.
    // _glowingTower remembers it, so a later refresh can start the glow again even after the store
    // no longer reports the tower as new.
    if (!isUnlockTutorial() || (tower != _glowingTower && !store->isTowerNew(tower))) return;
    _glowingTower = tower;
    if (_buttonGlow == nullptr) {
        _buttonGlow = sprite("towerselect_portraits_big_unlock_buttonglow.png", _actionButton, Vec2(3.0f, 5.0f));
        _buttonGlow->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    engine::Sprite* glow = _buttonGlow;
    glow->stopAllActions();
    glow->setVisible(true);
    glow->setOpacity(0);
    // An endless action has no duration and cannot be a step of a sequence, so a callback starts
    // the pulsing after the fade-in. Both run on the glow sprite itself, hence stopAllActions in
    // stopButtonGlow ends either stage.
    glow->runAction(engine::Sequence::createWithTwoActions(engine::FadeIn::create(0.5f), engine::CallFunc::create([glow] {
        glow->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::FadeTo::create(0.3f, 170), engine::FadeTo::create(0.3f, 255))));
    })));
}

// Press and move only change the button's scale; the action happens on release inside the button,
// and a cancelled touch does nothing.
void BQUIMapTowerRoom::onActionButtonTouch(int type)
{
    if (_actionButton == nullptr || isClosing()) return;
    const auto kind = static_cast<engine::ui::Widget::TouchEventType>(type);
    if (kind == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(_actionButton);
    if (kind == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(_actionButton);
    if (kind != engine::ui::Widget::TouchEventType::ENDED) return;
    BQUIUtils::playPressAnimation(_actionButton, "generic_button");
    // While a slot's icon is being dragged the tap is ignored, because entering equip mode would
    // disturb the drag's highlights and overlay.
    if (!_slotDrag) enterEquipMode();
}

// Filters the container's children by type, which skips the ring. The result is a separate list in
// child order, so callers can change slots while looping over it.
std::vector<BQUIMapTowerEquippedSlot*> BQUIMapTowerRoom::getSlots() const
{
    std::vector<BQUIMapTowerEquippedSlot*> slots;
    if (_slotContainer == nullptr) return slots;
    for (engine::Node* child : _slotContainer->getChildren()) {
        if (auto* slot = dynamic_cast<BQUIMapTowerEquippedSlot*>(child)) slots.push_back(slot);
    }
    return slots;
}

// Pass a real tower index: a slot without a tower holds a negative number, so searching for -1
// would return an empty slot.
BQUIMapTowerEquippedSlot* BQUIMapTowerRoom::getSlotOfTower(int tower) const
{
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) {
        if (slot->getTower() == tower) return slot;
    }
    return nullptr;
}

BQUIMapTowerRoomScrollPortrait* BQUIMapTowerRoom::getPortraitOfTower(int tower) const
{
    if (_portraitList == nullptr) return nullptr;
    for (engine::ui::Widget* item : _portraitList->getItems()) {
        auto* portrait = dynamic_cast<BQUIMapTowerRoomScrollPortrait*>(item);
        if (portrait != nullptr && portrait->getTower() == tower) return portrait;
    }
    return nullptr;
}

// Starts from a clean state by calling onCoverTouch, which deselects the info items and, through
// leaveEquipMode, switches equip mode off. The lines after it must therefore stay after it, or
// their settings would be undone at once.
void BQUIMapTowerRoom::enterEquipMode()
{
    onCoverTouch();
    setEquipMode(true);
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) slot->highlight();
    // leaveEquipMode has just queued a fade-out that ends in hiding the overlay. Without this stop
    // the overlay would vanish again 0.1 s after being shown.
    _dimOverlay->stopAllActions();
    _dimOverlay->setVisible(true);
    _dimOverlay->runAction(engine::FadeTo::create(0.1f, kDim));
    // Comes late on purpose of order: the refresh inside leaveEquipMode can switch the glow back
    // on during the tutorial.
    stopButtonGlow();
    if (_slotCover != nullptr) _slotCover->setTouchThrough(false);
}

// Common end of equipping, dragging and choosing another tower. It can be called when neither mode
// is active, as selectTower does on each selection.
void BQUIMapTowerRoom::leaveEquipMode()
{
    setEquipMode(false);
    _slotDrag = false;
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) slot->unhighlight();
    _dimOverlay->stopAllActions();
    _dimOverlay->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(0.1f), engine::Hide::create()));
    // Button and marks are read from the store again, because an equip or swap may have changed
    // which towers are selected.
    refreshActionButton();
    refreshEquippedMarks();
    if (_slotCover != nullptr) _slotCover->setTouchThrough(true);
}

// Also used by enterEquipMode as a reset. The loops run over copies of the item lists, so a change
// to the members during deselect cannot break them.
void BQUIMapTowerRoom::onCoverTouch()
{
    for (BQUIMapInfoItemTowerRoomSpecialItem* item : engine::Vector<BQUIMapInfoItemTowerRoomSpecialItem*>(_specialItems)) {
        item->deselect(false, true);
    }
    for (BQUIMapInfoItemTowerRoomSkillItem* item : engine::Vector<BQUIMapInfoItemTowerRoomSkillItem*>(_skillItems)) {
        item->deselect(false, true);
    }
    // While closing, playExit is fading the texts out, and a new fade to full opacity would bring
    // them back.
    if (!isClosing()) showTowerTexts();
    // A running drag keeps its highlights and overlay until dropSlotDrag ends it.
    if (!_slotDrag) leaveEquipMode();
}

void BQUIMapTowerRoom::showTowerTexts()
{
    fadeTexts(_nameLabel, _descriptionLabel, 255);
}

void BQUIMapTowerRoom::dimTowerTexts()
{
    fadeTexts(_nameLabel, _descriptionLabel, kDimmedText);
}

void BQUIMapTowerRoom::flashPortrait()
{
    BQUIMapRoomMotion::flashOut(_portraitFlash, 255.0f, 0.6666f);
}

void BQUIMapTowerRoom::refreshSlots()
{
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) slot->refreshIcon();
}

void BQUIMapTowerRoom::selectPortraitOfTower(int tower, bool animated)
{
    if (BQUIMapTowerRoomScrollPortrait* portrait = getPortraitOfTower(tower)) portrait->select(animated);
}

// Gives the same look as equip mode but sets only _slotDrag: equip mode stays as it was and the
// cover's touch setting is not changed.
void BQUIMapTowerRoom::beginSlotDrag(int /*tower*/, engine::Touch* /*touch*/)
{
    _slotDrag = true;
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) slot->highlight();
    _dimOverlay->stopAllActions();
    _dimOverlay->setVisible(true);
    _dimOverlay->runAction(engine::FadeTo::create(0.1f, kDim));
}

// Returns the slot whose centre is closest to the finger and nearer than kDropDistance, or null.
// The slot holding the dragged tower is passed over, so an icon cannot land on its own place.
BQUIMapTowerEquippedSlot* BQUIMapTowerRoom::nearestSlot(int tower, engine::Touch* touch, bool dropTarget) const
{
    if (_slotContainer == nullptr || touch == nullptr) return nullptr;
    const Vec2 point = _slotContainer->convertToNodeSpace(touch->getLocation());
    BQUIMapTowerEquippedSlot* nearest = nullptr;
    float best = kDropDistance;
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) {
        if (slot->getTower() == tower) continue;
        // A swap needs a tower on both sides, so for a drop the empty and locked places don't
        // count, even when they are nearest.
        if (dropTarget && (slot->getTower() < 0 || slot->isLocked())) continue;
        const float distance = slot->getPosition().distance(point);
        // With the finger at (-50, 70), the place at (-56, 83) is about 14 away and the one at
        // (56, 83) about 107, so the first wins. On equal distances the earlier child is kept.
        if (distance < best) {
            best = distance;
            nearest = slot;
        }
    }
    return nearest;
}

// Sets the scale on each slot at every move, so the one the finger has left shrinks back. With no
// slot in reach the target is null and all of them return to normal.
void BQUIMapTowerRoom::updateSlotDrag(int tower, engine::Touch* touch)
{
    BQUIMapTowerEquippedSlot* target = nearestSlot(tower, touch, false);
    for (BQUIMapTowerEquippedSlot* slot : getSlots()) slot->setTargetScale(slot == target);
}

// Returns true when a target slot took the drop, and false when the finger was out of reach or a
// portrait was missing.
bool BQUIMapTowerRoom::dropSlotDrag(int tower, engine::Touch* touch)
{
    bool swapped = false;
    if (BQUIMapTowerEquippedSlot* target = nearestSlot(tower, touch, true)) {
        // A tower without a portrait in the list cannot be put back: the icon flies home instead.
        if (getPortraitOfTower(target->getTower()) != nullptr && getPortraitOfTower(tower) != nullptr) {
            target->dropOn(true, tower);
            swapped = true;
        } else {
            engine::log("ERROR: BQUIMapTowerRoom: no portrait to swap %i and %i", target->getTower(), tower);
        }
    }
    // Runs after the drop, so its refresh sees the new arrangement, and runs on failure too, since
    // it is what clears _slotDrag and the overlay.
    leaveEquipMode();
    return swapped;
}

// Looks up both portraits and both slots before changing anything, so a missing one leaves the
// arrangement untouched. Searching after the first assignment could find the wrong slot, as two
// might hold the same tower.
void BQUIMapTowerRoom::swapTowers(int target, int dragged)
{
    BQUIMapTowerRoomScrollPortrait* targetPortrait = getPortraitOfTower(target);
    BQUIMapTowerRoomScrollPortrait* draggedPortrait = getPortraitOfTower(dragged);
    BQUIMapTowerEquippedSlot* draggedSlot = getSlotOfTower(dragged);
    BQUIMapTowerEquippedSlot* targetSlot = getSlotOfTower(target);
    if (targetPortrait == nullptr || draggedPortrait == nullptr || draggedSlot == nullptr || targetSlot == nullptr) {
        engine::log("ERROR: BQUIMapTowerRoom: cannot swap %i and %i", target, dragged);
        return;
    }
    // Both flights begin while the slots still hold their old towers; only then are the towers
    // assigned. With 5 at position 0 and 2 at position 3, swapTowers(5, 2) gives 2 to position 0
    // and 5 to position 3.
    draggedSlot->flyIconFrom(targetSlot);
    targetSlot->flyIconFrom(draggedSlot);
    targetSlot->assignTower(draggedPortrait);
    draggedSlot->assignTower(targetPortrait);
}

void BQUIMapTowerRoom::hide()
{
    if (isClosing()) return;
    playExit();
    // The callback captures nothing and asks for the map only when it runs, so it depends neither
    // on the room nor on a map that may have been replaced meanwhile.
    closeMenu(true, [] {
        if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(false);
    });
}

// Only starts the leaving animations; hide then calls closeMenu, which takes care of the closing
// itself.
void BQUIMapTowerRoom::playExit()
{
    BQUIMapRoomMotion::sinkOut(_slotContainer);
    BQUIMapRoomMotion::sinkOut(_equippedTitleFrame);
    BQUIMapRoomMotion::sinkOut(_quickMenuShadows[0]);
    BQUIMapRoomMotion::sinkOut(_quickMenuShadows[1]);
    BQUIMapRoomMotion::sinkOut(_largePortrait);
    BQUIMapRoomMotion::sinkOut(_portraitList);
    if (_portraitList != nullptr) {
        for (engine::ui::Widget* item : _portraitList->getItems()) BQUIMapRoomMotion::sinkOut(item);
    }
    BQUIMapRoomMotion::sinkOut(_scrollBackground);
    BQUIMapRoomMotion::sinkOut(_infoWindow);
    BQUIMapRoomMotion::sinkOut(_powersTitleFrame);
    BQUIMapRoomMotion::sinkOut(_powersBase);
    for (BQUIMapInfoItemTowerRoomSkillItem* item : _skillItems) BQUIMapRoomMotion::sinkOut(item);
    for (engine::Sprite* shadow : _powersShadows) BQUIMapRoomMotion::sinkOut(shadow);
    BQUIMapRoomMotion::sinkOut(_doneButton);
    for (engine::Label* label : {_nameLabel, _descriptionLabel}) {
        if (label == nullptr) continue;
        // An intro or dimming fade may still be running if the room is closed quickly, and it
        // would overwrite the fade-out. The texts are gone after about 0.1 s.
        label->stopAllActions();
        label->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.016f),
                                                                engine::FadeOut::create(0.0833f)));
    }
}
