/*
 * Builds the hero room's screen and drives how it opens and closes. init creates the pieces panel
 * by panel, then playIntro moves them from their created places to their resting ones, so each
 * panel must exist before the intro starts. The pieces are kept in fields that playIntro and
 * playExit both walk, and a piece that could not be made is skipped or replaced by an empty node.
 * A touch on the cover clears selections and the tooltip, while hide plays the exit and closes the
 * menu, whose callback tells the map that the room is gone.
 */
#include "game/rooms/heroes/BQUIMapHeroRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapRoomMotion.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/heroes/BQUIMapHeroRoomScrollPortrait.h"
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/BQUIProgressBar.h"

#include <new>

using engine::Vec2;

namespace {

constexpr int kHelpZ = 10;
// Counted from 0, so this is the fifth entry of icon_positions.
constexpr int kUltimateIndex = 4;
// The widest a select button caption may be, in label units, before all its captions are shrunk.
constexpr float kTitleFit = 160.0f;
constexpr float kEaseRate = 2.0f;
constexpr float kMove = 0.115f;
constexpr float kSettle = 0.0333f;
// Where the intro leaves the list, not where createHeroList puts it: it is made at y 655, moves to
// 603 and settles on 609.
const Vec2 kListHome(518.0f, 609.0f);
const Vec2 kListBackgroundHome(518.0f, 610.0f);
const char* const kStatIcons[4] = {"heroroom_stats_icons_0001.png", "heroroom_stats_icons_0002.png",
                                   "heroroom_stats_icons_0003.png", "heroroom_stats_icons_0004.png"};
// Rows, icons and starting values share one index, so the entries of the three tables must stay in
// the same order.
const float kStatRows[4] = {243.0f, 198.0f, 153.0f, 108.0f};
const int kStatStart[4] = {20, 50, 60, 100};

engine::ActionInterval* eased(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, kEaseRate);
}

// Opacity 0 now, then after the delay the move (or none) together with a fade to the opacity, then the settle.
void enter(engine::Node* node, float delay, engine::ActionInterval* move, int opacity, engine::FiniteTimeAction* settle,
           float seconds = kMove)
{
    if (node == nullptr) return;
    // Lets the children fade along with the node; otherwise they would stand at full opacity while
    // it is still invisible.
    node->setCascadeOpacityEnabled(true);
    node->setOpacity(0);
    auto* fade = eased(engine::FadeTo::create(seconds, static_cast<uint8_t>(opacity)));
    // The move keeps the duration it was created with and only the fade uses seconds. When the two
    // differ, the settle waits for the longer one.
    engine::FiniteTimeAction* together =
        move != nullptr ? static_cast<engine::FiniteTimeAction*>(engine::Spawn::createWithTwoActions(eased(move), fade))
                        : fade;
    if (settle != nullptr) {
        node->runAction(engine::Sequence::create(engine::DelayTime::create(delay), together, settle, nullptr));
    } else {
        node->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay), together));
    }
}

engine::Sprite* sprite(const std::string& frame, engine::Node* parent, const Vec2& position, int z = 0)
{
    return BQUIMapRoomSprites::sprite(frame, parent, position, z, "BQUIMapHeroRoom");
}

// Measures by building a label that is never added to a parent. If the label cannot be made the
// width is 0, which counts as fitting.
float widthOf(const std::string& text, int size)
{
    engine::Label* label = BQUIUtils::createLabel(text, BQLocalization::getFontPath("ObelixPro.ttf"), size,
                                                  engine::RGBByteColor(255, 255, 255), Vec2(), engine::Size::ZERO,
                                                  Vec2(0.5f, 0.5f));
    return label != nullptr ? label->getContentSize().width : 0.0f;
}

// The room's buttons do not swallow, so the cover behind still hears the touch ended outside them.
engine::ui::Widget::TouchCallback pressOnly(const std::function<void()>& onEnded, const std::string& sound,
                                            const BQUIMapHeroRoom* room)
{
    // onEnded and sound are copied into the callback, but room is a bare pointer, so the room must
    // outlive the button. The room's own buttons are its children.
    return [onEnded, sound, room](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
        auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
        // A closing room ignores the rest of a touch that began earlier, so a late release cannot
        // start an action during the exit.
        if (widget == nullptr || room->isClosing()) return;
        if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(widget);
        if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(widget);
        // A cancelled touch stops here too, so onEnded runs only for a release on the widget.
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        // An empty sound skips the whole press animation, not just the noise.
        if (!sound.empty()) BQUIUtils::playPressAnimation(widget, sound);
        onEnded();
    };
}

} // namespace

BQUIMapHeroRoom* BQUIMapHeroRoom::create()
{
    auto* room = new (std::nothrow) BQUIMapHeroRoom();
    if (room == nullptr) return nullptr;
    // Until init succeeds the room belongs to this function, which deletes it on failure;
    // afterwards autorelease leaves its lifetime to whoever retains it.
    if (!room->init()) {
        delete room;
        return nullptr;
    }
    room->autorelease();
    return room;
}

bool BQUIMapHeroRoom::init()
{
    if (!initMenu(true, 0)) return false;
    BQGameAnalytics::getInstance()->onHeroRoomOpened();
    // The title scale and the settings are read before the panels are built: createSkillPanel uses
    // both, and createStatsPanel takes its bar scale from the settings.
    _titleScale = computeTitleScale();
    _heroSettings = BQGameHeroes::getInstance()->getUiConfig();
    createButtons();
    createSkillPanel();
    createStatsPanel();
    createHeroList();
    // Listens with the room's place in the scene graph, and brings the hero's texts back whenever
    // a passive skill reports being selected.
    auto* listener = engine::EventListenerCustom::create("on_hero_passive_skill_selected",
                                                         [this](engine::EventCustom*) { restoreHeroTexts(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    playIntro();
    finishMenu();
    // Paired with onHideFinished, which sets the flag back to false once the menu has closed.
    if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(true);
    return true;
}

// One scale serves all three captions, so the text keeps its size when the button changes state.
// If a single caption is wider than 160, all get 0.8, which makes room for widths up to 200.
float BQUIMapHeroRoom::computeTitleScale() const
{
    const bool wide = widthOf(BQLocalization::translate("SELECTED"), 29) > kTitleFit ||
                      widthOf(BQLocalization::translate("SELECT"), 29) > kTitleFit ||
                      widthOf(BQLocalization::translate("HERO_LOCKED"), 23) > kTitleFit;
    return wide ? 0.8f : 1.0f;
}

void BQUIMapHeroRoom::createButtons()
{
    _doneButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_DONE"), Vec2(935.0f, 152.0f),
                                                pressOnly([this] { hide(); }, "generic_button", this));
    _resetButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_RESET"), Vec2(755.0f, 152.0f),
                                                 pressOnly([this] { resetSkills(); }, "", this));
    for (engine::ui::Button* button : {_doneButton, _resetButton}) {
        if (button == nullptr) continue;
        button->setSwallowTouches(false);
        addChild(button);
    }
}

void BQUIMapHeroRoom::createSkillPanel()
{
    _skillsContainer = engine::Node::create();
    _skillsContainer->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_skillsContainer);
    // The settings decide how many skill items there are: one for each entry of icon_positions.
    const engine::ValueVector& positions = BQUtils::getValue(_heroSettings, "icon_positions").asValueVector();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        BQUIMapHeroRoomSkillItem* item = BQUIMapHeroRoomSkillItem::create(this, i == kUltimateIndex);
        // An item that cannot be made is left out, so places in _skillItems match those in
        // icon_positions only when all were made.
        if (item == nullptr) continue;
        item->setPosition(BQUtils::getVec2(positions[i].asValueMap()));
        _skillItems.pushBack(item);
        _skillsContainer->addChild(item);
    }

    auto* window = engine::ui::Scale9Sprite::createWithSpriteFrameName("heroroom_info_window.png");
    if (window != nullptr) {
        window->setContentSize(engine::Size(450.0f, 223.0f));
        _infoWindow = window;
    } else {
        engine::log("ERROR: BQUIMapHeroRoom: no frame heroroom_info_window.png");
        // An empty node stands in for the window, so the badge and labels still have a parent and
        // the intro a node to move.
        _infoWindow = engine::Node::create();
    }
    _infoWindow->setPosition(Vec2(768.0f, 445.0f));
    _skillsContainer->addChild(_infoWindow);
    _skillPointsBadge = sprite("heroroom_heropoints.png", _infoWindow, Vec2(225.0f, 215.0f));
    // The points label is a child of the badge and fades with it only because of this.
    _skillPointsBadge->setCascadeOpacityEnabled(true);
    _skillPointsLabel = BQUIUtils::createLabel("5", "fonts/Comic_Book.ttf", 19, engine::RGBByteColor(255, 248, 0),
                                               Vec2(69.0f, 23.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f));
    if (_skillPointsLabel != nullptr) _skillPointsBadge->addChild(_skillPointsLabel);
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    _nameLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(255, 212, 64), Vec2(15.0f, 199.0f),
                                        engine::Size::ZERO, Vec2(0.0f, 1.0f));
    _descriptionLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(229, 228, 195),
                                               Vec2(15.0f, 175.0f), engine::Size(430.0f, 150.0f), Vec2(0.0f, 1.0f));
    for (engine::Label* label : {_nameLabel, _descriptionLabel}) {
        if (label != nullptr) _infoWindow->addChild(label);
    }

    _bigPortrait = sprite("heroroom_portraits_big_0001.png", this, Vec2(400.0f, 290.0f));
    // The frame, flash and button are placed from the portrait's size, so they stay centred if its
    // picture changes size.
    const engine::Size big = _bigPortrait->getContentSize();
    sprite("heroroom_portraits_big_frame.png", _bigPortrait, Vec2(big.width / 2.0f, big.height / 2.0f - 10.0f), 1);
    // A sprite with a rectangle but no texture draws as a plain block of colour. It stays hidden
    // until something shows it.
    _flashRect = engine::Sprite::create();
    _flashRect->setTextureRect(engine::Rect(0.0f, 0.0f, 248.0f, 360.0f));
    _flashRect->setPosition(Vec2(big.width / 2.0f, big.height / 2.0f));
    _flashRect->setVisible(false);
    _bigPortrait->addChild(_flashRect);
    _selectButton = BQUIUtils::createButtonWithTitle(
        "map_ui_common_portraits_big_button_0001.png", "map_ui_common_portraits_big_button_0001.png",
        "map_ui_common_portraits_big_button_0002.png", "BUTTON_SELECT", BQLocalization::getFontPath("ObelixPro.ttf"),
        29, engine::RGBByteColor(49, 28, 69), Vec2(big.width / 2.0f, 19.0f),
        [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            // The touch type travels as a plain int, so onSelectTouch has to compare it with the
            // same enum's values.
            onSelectTouch(sender, static_cast<int>(type));
        });
    if (_selectButton != nullptr) {
        _selectButton->setSwallowTouches(false);
        if (engine::Label* title = _selectButton->getTitleRenderer()) {
            title->setScale(_titleScale);
            const int language = BQGameSave::getInstance()->getLanguage();
            if (language == 7 || language == 8 || language == 9 || language == 10) title->setLineSpacing(-10.0f);
        }
        // Draw order inside the portrait: the flash at 0, the frame at 1 and the button at 2, so a
        // flash does not cover the button.
        _bigPortrait->addChild(_selectButton, 2);
    }
}

void BQUIMapHeroRoom::createStatsPanel()
{
    _statsContainer = engine::Node::create();
    _statsContainer->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_statsContainer);
    _passiveFrame = sprite("heroroom_stats_passivepowers_frame.png", _statsContainer, Vec2(155.0f, 334.0f));
    // The level box hangs from the passive frame, so the frame's scaling and fading in the intro
    // carry it along.
    _levelContainer = sprite("heroroom_level_container.png", _passiveFrame, Vec2(100.0f, 310.0f));
    _levelContainer->setCascadeOpacityEnabled(true);
    const std::string comic = BQLocalization::getFontPath("Comic_Book.ttf");
    const std::string obelix = BQLocalization::getFontPath("ObelixPro.ttf");
    _classLabel = BQUIUtils::createLabel("", comic, 16, engine::RGBByteColor(255, 238, 230), Vec2(62.0f, 59.0f),
                                         engine::Size::ZERO, Vec2(0.0f, 1.0f));
    engine::Label* levelCaption =
        BQUIUtils::createLabel(BQLocalization::translate("HERO_ROOM_LVL"), obelix, 16,
                               engine::RGBByteColor(255, 212, 64), Vec2(33.0f, 52.0f), engine::Size::ZERO,
                               Vec2(0.5f, 0.5f));
    if (levelCaption != nullptr) levelCaption->enableOutline(engine::RGBAByteColor(79, 55, 53, 255), 2);
    engine::Label* xpCaption =
        BQUIUtils::createLabel(BQLocalization::translate("HERO_ROOM_XP"), obelix, 14,
                               engine::RGBByteColor(252, 225, 213), Vec2(205.0f, 27.0f), engine::Size::ZERO,
                               Vec2(0.5f, 0.5f));
    _levelLabel = BQUIUtils::createLabel("", "fonts/ObelixPro.ttf", 18, engine::RGBByteColor(255, 225, 212),
                                         Vec2(33.0f, 29.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f));
    if (_levelLabel != nullptr) _levelLabel->enableOutline(engine::RGBAByteColor(0, 0, 0, 255), 2);
    // The two captions have no field of their own; once added, the level box keeps them alive.
    for (engine::Label* label : {_classLabel, levelCaption, xpCaption, _levelLabel}) {
        if (label != nullptr) _levelContainer->addChild(label);
    }
    if (engine::Sprite* xp = engine::Sprite::createWithSpriteFrameName("heroroom_level_container_xp.png")) {
        _xpBar = engine::ProgressTimer::create(xp);
    }
    if (_xpBar != nullptr) {
        _xpBar->setType(engine::ProgressTimer::Type::BAR);
        // The midpoint at the left edge and a change rate along x only make the bar grow from left
        // to right: at 40 percent its left 40 percent shows.
        _xpBar->setMidpoint(Vec2(0.0f, 0.5f));
        _xpBar->setBarChangeRate(Vec2(1.0f, 0.0f));
        _xpBar->setPercentage(100.0f);
        _xpBar->setPosition(Vec2(125.0f, 26.0f));
        _levelContainer->addChild(_xpBar);
    } else {
        engine::log("ERROR: BQUIMapHeroRoom: no frame heroroom_level_container_xp.png");
    }
    // The four bars share this total, so equal lengths mean equal values. With a total of 200, the
    // starts 20, 50, 60 and 100 would show as 0.1, 0.25, 0.3 and 0.5.
    const int scaleMax =
        BQUtils::getValue(BQUtils::getValue(_heroSettings, "stats").asValueMap(), "scale_max").asInt();
    for (int i = 0; i < 4; ++i) {
        _statBars[i] = BQUIProgressBar::create(Vec2(113.0f, kStatRows[i]), kStatStart[i], scaleMax,
                                               "heroroom_stats_container.png", "heroroom_stats_container_fill.png",
                                               true, Vec2(17.0f, 11.0f));
        // A bar can be null when its fill frame is missing, while the icon from sprite() is at
        // worst an empty sprite.
        if (_statBars[i] != nullptr) _passiveFrame->addChild(_statBars[i]);
        _statIcons[i] = sprite(kStatIcons[i], _passiveFrame, Vec2(37.0f, kStatRows[i] + 1.0f));
    }
    // A second name for the third icon, not another sprite.
    _damageIcon = _statIcons[2];
}

void BQUIMapHeroRoom::createHeroList()
{
    auto* background = engine::ui::Scale9Sprite::createWithSpriteFrameName("map_ui_common_scroll_background.png");
    if (background != nullptr) {
        background->setContentSize(engine::Size(964.0f, 116.0f));
        _heroListBackground = background;
    } else {
        engine::log("ERROR: BQUIMapHeroRoom: no frame map_ui_common_scroll_background.png");
        _heroListBackground = engine::Node::create();
    }
    _heroListBackground->setPosition(Vec2(518.0f, 656.0f));
    addChild(_heroListBackground);
    _heroList = BQUIUtils::createListView(Vec2(518.0f, 655.0f), Vec2(0.5f, 0.5f), engine::Size(924.0f, 81.0f), "",
                                          2, 0.0f);
    // The room can open without a list; playIntro and playExit check for it again.
    if (_heroList == nullptr) return;
    addChild(_heroList);
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    for (const engine::Value& character : heroes->getCharacters()) {
        const std::string type = BQUtils::getValue(character.asValueMap(), "type").asString();
        // Portraits follow the order of getCharacters but carry the index found by type, so a
        // place in the list need not equal the hero's index.
        const int index = heroes->getHeroIndex(type);
        if (index < 0) {
            engine::log("ERROR: BQUIMapHeroRoom: no hero %s", type.c_str());
            continue;
        }
        if (BQUIMapHeroRoomScrollPortrait* portrait = BQUIMapHeroRoomScrollPortrait::create(index, this)) {
            _heroList->pushBackItem(portrait);
        }
    }
    for (int end = 0; end < 2; ++end) {
        if (engine::ui::Widget* piece = createListEndPiece()) _heroList->pushBackItem(piece);
    }
    // The list would place its items at its first drawing; a tap may come before a frame is drawn.
    _heroList->forceDoLayout();
}

engine::ui::Widget* BQUIMapHeroRoom::createListEndPiece()
{
    engine::ui::Layout* piece = engine::ui::Layout::create();
    if (piece == nullptr) return nullptr;
    engine::Sprite* wood = engine::Sprite::createWithSpriteFrameName("heroroom_portraits_small_wood.png");
    // Without the wood frame the piece is still returned, as an empty layout with no size set.
    if (wood == nullptr) return piece;
    const engine::Size size = wood->getContentSize();
    piece->setContentSize(size);
    wood->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    piece->addChild(wood);
    return piece;
}

// Staggers the entrance by delay: the list at 0.05 seconds, the portrait at 0.0666, the info
// window at 0.1, the passive frame at 0.15, the skill items at 0.2 and the buttons at 0.2333. Most
// moves run past or just short of home and then settle.
void BQUIMapHeroRoom::playIntro()
{
    if (_bigPortrait != nullptr) {
        // Both moves are relative: from y 290 up 52 and then 6 more, the portrait rests at 348.
        enter(_bigPortrait, 0.0666f, engine::MoveBy::create(kMove, Vec2(0.0f, 52.0f)), 255,
              engine::MoveBy::create(kSettle, Vec2(0.0f, 6.0f)));
    }
    if (_heroList != nullptr) {
        enter(_heroList, 0.05f, engine::MoveTo::create(kMove, Vec2(518.0f, 603.0f)), 255,
              engine::MoveTo::create(kSettle, kListHome));
        // The items fade on their own and more slowly than the list, 0.23 seconds against 0.115,
        // and without moving.
        for (engine::ui::Widget* item : _heroList->getItems()) enter(item, 0.05f, nullptr, 255, nullptr, 0.23f);
    }
    enter(_heroListBackground, 0.05f, engine::MoveTo::create(kMove, Vec2(518.0f, 604.0f)), 255,
          engine::MoveTo::create(kSettle, kListBackgroundHome));
    if (_passiveFrame != nullptr) {
        // Starts small, grows slightly too large at 1.03 and drops back to 1, a small bounce.
        _passiveFrame->setScale(0.82f);
        enter(_passiveFrame, 0.15f, engine::ScaleTo::create(kMove, 1.03f), 255, engine::ScaleTo::create(0.03f, 1.0f));
    }
    enter(_xpBar, 0.15f, nullptr, 255, nullptr);
    // The fade set on the passive frame has to pass through icons and bars as well; a bar's fill
    // is a child one level further down.
    for (int i = 0; i < 4; ++i) {
        if (_statIcons[i] != nullptr) _statIcons[i]->setCascadeOpacityEnabled(true);
        if (_statBars[i] != nullptr) _statBars[i]->setCascadeOpacityEnabled(true);
    }
    for (BQUIMapInfoItemHeroRoomPassiveSkill* item : _passiveItems) item->setCascadeOpacityEnabled(true);
    // From y 445 down 38 and then up 6, the window rests at 413.
    enter(_infoWindow, 0.1f, engine::MoveBy::create(kMove, Vec2(0.0f, -38.0f)), 255,
          engine::MoveBy::create(kSettle, Vec2(0.0f, 6.0f)));
    // On the first visit the name and description stop at opacity 40, faint behind the help that
    // opens at the end of this function.
    const bool tipShown = BQGameSave::getInstance()->getShowedTipHeroRoom();
    enter(_descriptionLabel, 0.1f, nullptr, tipShown ? 255 : 40, nullptr);
    enter(_nameLabel, 0.1f, nullptr, tipShown ? 255 : 40, nullptr);
    for (BQUIMapHeroRoomSkillItem* item : _skillItems) {
        // The place given at creation is home. The item starts 43 below it, rises to 6 below and
        // settles, so the position must be read before it is changed.
        const Vec2 home = item->getPosition();
        item->setPosition(home - Vec2(0.0f, 43.0f));
        enter(item, 0.2f, engine::MoveTo::create(kMove, home - Vec2(0.0f, 6.0f)), 255,
              engine::MoveTo::create(kSettle, home));
    }
    for (engine::ui::Button* button : {_doneButton, _resetButton}) {
        if (button == nullptr) continue;
        const Vec2 home = button->getPosition();
        // For a home at y 152 the button starts at 115, overshoots to 158 and settles on 152.
        button->setPosition(home - Vec2(0.0f, 37.0f));
        // Reset enters dimmed while no skill points are spent, as there is nothing to give back.
        const int opacity = button == _resetButton && !hasSpentSkillPoints() ? 140 : 255;
        enter(button, 0.2333f, engine::MoveTo::create(0.0833f, home + Vec2(0.0f, 6.0f)), opacity,
              engine::MoveTo::create(kSettle, home), 0.0833f);
    }
    if (!tipShown) {
        BQMapScene* map = BQMapScene::getRunning();
        BQUIHelp* help = map != nullptr ? BQUIHelp::create(1) : nullptr;
        if (help != nullptr) map->addChildToUILayer(help, kHelpZ);
        // Set whether or not the help could be made, so the tip is tried on one visit only; the
        // save request lets the flag outlast the session.
        BQGameSave::getInstance()->setShowedTipHeroRoom(true);
        BQGameSave::getInstance()->setSaveRequested(true);
    }
}

void BQUIMapHeroRoom::onCoverTouch()
{
    // Walks a copy of the list, so the loop is not disturbed if deselecting an item changes
    // _passiveItems.
    for (BQUIMapInfoItemHeroRoomPassiveSkill* item : engine::Vector<BQUIMapInfoItemHeroRoomPassiveSkill*>(_passiveItems)) {
        item->deselect(false, true);
    }
    // A closing room leaves the texts alone, as they are already fading out.
    if (!isClosing()) restoreHeroTexts();
    if (_skillTooltip != nullptr) {
        _skillTooltip->removeFromParentAndCleanup(true);
        // Cleared along with the removal, so the next touch on the cover does not reach for a
        // tooltip that is gone.
        _skillTooltip = nullptr;
    }
    selectSkillItem(nullptr);
}

void BQUIMapHeroRoom::hide()
{
    // A second press on the done button, or another call during the exit, must not start the
    // closing again.
    if (isClosing()) return;
    if (BQMapScene* map = BQMapScene::getRunning()) map->hideHeroButtonAlert();
    playExit();
    // The exit motions are started first; the map hears that the room is gone only when the menu
    // calls back.
    closeMenu(true, [this] { onHideFinished(); });
}

void BQUIMapHeroRoom::onHideFinished()
{
    if (BQMapScene* map = BQMapScene::getRunning()) map->setRoomWasOpened(false);
}

void BQUIMapHeroRoom::playExit()
{
    // For pieces that fade without sinking. The 0.016 second wait equals the lift in sinkOut, so
    // these fades start and end with the others.
    auto fade = [](engine::Node* node) {
        if (node == nullptr) return;
        node->stopAllActions();
        node->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.016f),
                                                               engine::FadeOut::create(0.0833f)));
    };
    BQUIMapRoomMotion::sinkOut(_bigPortrait);
    BQUIMapRoomMotion::sinkOut(_heroList);
    if (_heroList != nullptr) {
        // The items sink on top of the list's own motion. Stopping their actions also ends an
        // entrance fade still running if the room is closed early.
        for (engine::ui::Widget* item : _heroList->getItems()) BQUIMapRoomMotion::sinkOut(item);
    }
    BQUIMapRoomMotion::sinkOut(_heroListBackground);
    BQUIMapRoomMotion::sinkOut(_passiveFrame);
    BQUIMapRoomMotion::sinkOut(_infoWindow);
    for (BQUIMapHeroRoomSkillItem* item : _skillItems) BQUIMapRoomMotion::sinkOut(item);
    BQUIMapRoomMotion::sinkOut(_doneButton);
    BQUIMapRoomMotion::sinkOut(_resetButton);
    // playIntro gave the bar and the two texts fades of their own, so stopping their parents'
    // actions would not stop these.
    fade(_xpBar);
    fade(_descriptionLabel);
    fade(_nameLabel);
    fade(_skillPointsLabel);
}
