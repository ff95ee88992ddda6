/*
 * Builds the map's controls (a bottom row of five titled buttons, a top row with the options
 * button, and the heads-up plate) and opens the room screens over them. A tap goes through
 * mapButtonTouch(), which drops it while a menu is open, to a handler, and openScreen() then marks
 * the menu open on the map scene and adds the screen to this layer. Badges and new-item tooltips
 * change through custom events, each listener tied to the node it changes. Slides move a whole row
 * or the plate, and two shown flags keep a show call from starting again what already stands in
 * place. The rows must exist before their buttons are made, and the titles are fitted after the
 * row is filled.
 */
#include "game/map/BQMapUILayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQMapLayout.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapButtonAlert.h"
#include "game/rooms/heroes/BQUIMapHeroRoom.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"
#include "game/rooms/options/BQUIMapOptions.h"
#include "game/rooms/towers/BQUIMapTowerRoom.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"
#include "game/map/BQUIMapHUD.h"
#include "game/rooms/upgrades/BQUIMapUpgrades.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"

#include <climits>
#include <new>

namespace {

using engine::Vec2;

// One bit per screen edge, so a position can name two of them at once: left and top give 1 | 8 =
// 9, right and bottom 2 | 4 = 6.
constexpr int kSafeLeft = 1;
constexpr int kSafeRight = 2;
constexpr int kSafeBottom = 4;
constexpr int kSafeTop = 8;
// The two rows lie at 0, so the plate draws above them and an opened screen above the plate.
constexpr int kHudZ = 3;
constexpr int kScreenZ = 4;
constexpr int kBadgeZ = 1;
constexpr int kJapanese = 8;
// How far a row is moved off its place at zero: down for the bottom row, up for the top one.
constexpr float kRowOffset = 185.0f;
constexpr float kHudOffset = 100.0f;
// Compared with title widths measured at font size 17, so the two numbers belong together.
constexpr float kWideTitle = 140.0f;
const engine::RGBByteColor kTitleColour(255, 252, 225);
const engine::RGBAByteColor kTitleOutline(89, 41, 112, 255);
const Vec2 kTitlePosition(70.0f, 9.0f);

engine::EventDispatcher* dispatcher()
{
    return engine::Director::getInstance()->getEventDispatcher();
}

// The body gets no event, so whatever the event carries is dropped. Because the listener is bound
// to the owner, a body may hold a bare pointer to that owner or to its parts.
void listen(const std::string& event, engine::Node* owner, const std::function<void()>& body)
{
    auto* listener = engine::EventListenerCustom::create(event, [body](engine::EventCustom*) { body(); });
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, owner);
}

} // namespace

BQMapUILayer* BQMapUILayer::create()
{
    auto* layer = new (std::nothrow) BQMapUILayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // The caller gets no ownership: the layer must be added to a parent or retained before the
    // autorelease pool is emptied.
    layer->autorelease();
    return layer;
}

BQMapUILayer::~BQMapUILayer()
{
    // Gives back the retain taken in init(), which is there only when the screen could be made.
    if (_upgradesScreen != nullptr) _upgradesScreen->release();
}

bool BQMapUILayer::init()
{
    if (!engine::Layer::init()) return false;
    _hud = BQUIMapHUD::create();
    // The plate's resting place is kept because both hiding and showing count from it, never from
    // where the plate happens to be.
    _hudHome = BQUtils::getSafeAreaPosition(Vec2(20.0f, 32.0f), kSafeLeft | kSafeTop);
    if (_hud != nullptr) {
        _hud->setPosition(_hudHome);
        addChild(_hud, kHudZ);
    }
    _bottomRow = engine::Node::create();
    _topRow = engine::Node::create();
    addChild(_bottomRow, 0);
    addChild(_topRow, 0);
    createBottomButtons();
    // Has to follow createBottomButtons(), which makes the tooltips hidden.
    refreshNewItemTooltips();
    // This button has no title and sits in the top row, so neither rebuilding the bottom row nor
    // fitting its titles touches it.
    _optionsButton = createMapButton("map_options_button.png", "", BQLocalization::getFontPath("Comic_Book.ttf"), 17,
                                     kTitleColour, BQUtils::getSafeAreaPosition(Vec2(45.0f, 45.0f), kSafeRight | kSafeTop),
                                     mapButtonTouch(&BQMapUILayer::onOptionsButton), kTitlePosition, kTitleOutline);
    if (_optionsButton != nullptr) _topRow->addChild(_optionsButton);
    _upgradesScreen = BQUIMapUpgrades::create();
    if (_upgradesScreen != nullptr) {
        // The same screen object serves each visit. It has no parent between visits, so without
        // this retain it would be destroyed after the pool is emptied or when it is closed.
        _upgradesScreen->retain();
        if (_upgradesScreen->getMenuBackground() != nullptr) addChild(_upgradesScreen->getMenuBackground(), kScreenZ);
    }
    listen("bq_event_change_hero", this, [this] { refreshHeroesButton(); });
    listen("on_upgrade_points_change", this, [this] {
        if (_upgradesScreen != nullptr) _upgradesScreen->refresh();
    });
    listen("on_language_change", this, [this] { onLanguageChange(); });
    return true;
}

void BQMapUILayer::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    // The achievements badge is created hidden and works out its state only on this event, so it
    // is sent once the map has fully arrived.
    dispatcher()->dispatchCustomEvent("refresh_achievement_alert");
}

engine::ui::Button* BQMapUILayer::createMapButton(const std::string& frame, const std::string& titleKey,
                                                  const std::string& fontPath, int fontSize,
                                                  const engine::RGBByteColor& titleColor, const Vec2& position,
                                                  const engine::ui::Widget::TouchCallback& callback,
                                                  const Vec2& titlePosition, const engine::RGBAByteColor& outlineColor)
{
    return BQUIUtils::createButtonWithOutlinedTitle(frame, frame, frame, titleKey, fontPath, fontSize, titleColor,
                                                    position, callback, titlePosition, outlineColor);
}

// Wraps a handler so that the map is looked up at the moment of the tap, not when the button is
// made. A tap is ignored without a map or with a menu open, which keeps a second screen from being
// stacked on the first.
engine::ui::Widget::TouchCallback BQMapUILayer::mapButtonTouch(void (BQMapUILayer::*action)())
{
    return BQUIUtils::standardTouch(
        [this, action](engine::ui::Widget*) {
            BQMapScene* map = BQUtils::getMapScene();
            if (map != nullptr && !map->isMenuOpen()) (this->*action)();
        },
        "generic_button", true);
}

// Can run again to rebuild the row, since it first takes the old one down. Badges are children of
// their buttons and go with them, so their pointers are just cleared; the tooltips are children of
// the row and must be removed one by one.
void BQMapUILayer::createBottomButtons()
{
    for (engine::ui::Button* button : {_heroesButton, _towersButton, _upgradesButton, _shopButton, _achievementsButton}) {
        if (button != nullptr) button->removeFromParentAndCleanup(true);
    }
    for (BQUITooltip* tooltip : {_newHeroTooltip, _newTowerTooltip}) {
        if (tooltip != nullptr) tooltip->removeFromParentAndCleanup(true);
    }
    _heroesBadge = _upgradesBadge = _shopBadge = _achievementsBadge = nullptr;
    _newHeroTooltip = _newTowerTooltip = nullptr;
    const float y = BQUtils::isIPhoneWithSafeArea() ? 47.0f : 68.0f;
    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    // A failed button is logged and returned as null. The helpers for badges and tooltips accept
    // that null, so the rest of the row is still built, and the member never keeps a pointer to a
    // removed button.
    const auto make = [&](const std::string& frame, const char* title, const Vec2& position, void (BQMapUILayer::*action)()) {
        engine::ui::Button* button = createMapButton(frame, title, font, 17, kTitleColour, position, mapButtonTouch(action),
                                                     kTitlePosition, kTitleOutline);
        if (button == nullptr) {
            engine::log("ERROR: BQMapUILayer: no button \"%s\"", title);
            return button;
        }
        _bottomRow->addChild(button);
        return button;
    };
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const Vec2 badge(105.0f, 84.0f);

    _heroesButton = make(heroes->getSelectedHeroMapButton(), "MAP_BUTTON_HEROES",
                         BQUtils::getSafeAreaPosition(Vec2(330.0f, y), kSafeBottom), &BQMapUILayer::onHeroesButton);
    // The hero is asked for at each event, so the badge follows a change of selection; skills open
    // to other heroes do not show it.
    _heroesBadge = createAlertForButton(_heroesButton, badge, "on_hero_skill_points_change", [](BQUIMapButtonAlert* alert) {
        BQGameHeroes* store = BQGameHeroes::getInstance();
        alert->setVisible(store->canUpgradeAnySkill(store->getSelectedHero()));
    });
    _newHeroTooltip = createNewAlertForButton(_heroesButton, "MAP_NEW_HERO_ALERT", "on_new_hero_unlocked");

    _towersButton = make("map_mainbuttons_0002.png", "MAP_BUTTON_TOWERS",
                         BQUtils::getSafeAreaPosition(Vec2(455.0f, y), kSafeBottom), &BQMapUILayer::onTowersButton);
    _newTowerTooltip = createNewAlertForButton(_towersButton, "MAP_NEW_TOWER_ALERT", "on_new_tower_unlocked");

    _upgradesButton = make("map_mainbuttons_0003.png", "MAP_BUTTON_UPGRADES",
                           BQUtils::getSafeAreaPosition(Vec2(579.0f, y), kSafeBottom), &BQMapUILayer::onUpgradesButton);
    _upgradesBadge = createAlertForButton(_upgradesButton, badge, "refresh_upgrade_points_alert", [](BQUIMapButtonAlert* alert) {
        alert->setVisible(BQGameProgress::getInstance()->getFreeUpgradePoints() > 0);
    });

    _shopButton = make("map_mainbuttons_0004.png", "MAP_BUTTON_SHOP",
                       BQUtils::getSafeAreaPosition(Vec2(702.0f, y), kSafeBottom), &BQMapUILayer::onShopButton);
    // Shown when the gems pay for at least the cheapest power-up, the entry with key 0 left out.
    // With costs 250 and 400, 300 gems show the badge and 200 do not. INT_MAX remaining means
    // there was nothing to buy, and the badge stays hidden however many gems there are.
    _shopBadge = createAlertForButton(_shopButton, badge, "refresh_shop_alert", [](BQUIMapButtonAlert* alert) {
        BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
        int cheapest = INT_MAX;
        for (const auto& entry : powerUps->getPowerUpConfigs()) {
            if (entry.first != 0) cheapest = std::min(cheapest, powerUps->getPowerUpCost(entry.first));
        }
        alert->setVisible(cheapest != INT_MAX && BQGameProgress::getInstance()->getGems() >= cheapest);
    });

    _achievementsButton = make("map_mainbuttons_0005.png", "MAP_BUTTON_ACHIEVEMENTS",
                               BQUtils::getSafeAreaPosition(Vec2(84.0f, y), kSafeRight | kSafeBottom),
                               &BQMapUILayer::onAchievementsButton);
    // Starts from hidden and stops at the first achievement that is earned but whose award is not
    // collected. Definitions that are not maps are skipped, as they have no "id" to look up.
    _achievementsBadge = createAlertForButton(_achievementsButton, Vec2(100.0f, 77.0f), "refresh_achievement_alert",
                                              [](BQUIMapButtonAlert* alert) {
        alert->setVisible(false);
        BQGameAchievements* achievements = BQGameAchievements::getInstance();
        for (const engine::Value& definition : achievements->getDefinitions()) {
            if (definition.getType() != engine::Value::Type::MAP) continue;
            const int index = achievements->getAchievementIndex(BQUtils::getValue(definition.asValueMap(), "id").asString());
            if (achievements->isEarned(index) && !achievements->isAwardCollected(index)) {
                alert->setVisible(true);
                return;
            }
        }
    });
    fitButtonTitles();
}

// Puts a hidden badge on the button and binds its rule to the event. The rule is not run here, so
// the badge stays hidden until the event first arrives. Null when there is no button or no badge.
BQUIMapButtonAlert* BQMapUILayer::createAlertForButton(engine::ui::Button* button, const Vec2& position,
                                                       const std::string& event,
                                                       const std::function<void(BQUIMapButtonAlert*)>& refresh)
{
    if (button == nullptr) return nullptr;
    BQUIMapButtonAlert* alert = BQUIMapButtonAlert::create(position);
    if (alert == nullptr) return nullptr;
    alert->setVisible(false);
    button->addChild(alert, kBadgeZ);
    // Tied to the badge, the listener goes with it when the row is rebuilt.
    listen(event, alert, [alert, refresh] { refresh(alert); });
    return alert;
}

BQUITooltip* BQMapUILayer::createNewAlertForButton(engine::ui::Button* button, const std::string& textKey,
                                                   const std::string& event)
{
    if (button == nullptr) return nullptr;
    // Language decides wrap width and font size only at this point, which is why a language change
    // has to replace the tooltip and not just its text.
    const bool japanese = BQGameSave::getInstance()->getLanguage() == kJapanese;
    const float wrap = japanese ? 95.0f : 77.0f;
    const int fontSize = japanese ? 12 : 14;
    // The position is in the row's coordinates, 61 above the button's own: a button at height 68
    // puts the tooltip at 129. As a child of the row it slides along with the buttons.
    BQUITooltip* tooltip = BQUITooltip::create(
        button->getPosition() + Vec2(0.0f, 61.0f), "map_newtower_alert", engine::Size(wrap, 0.0f), Vec2(0.5f, 0.0f),
        textKey, "Comic_Book.ttf", fontSize, 20.0f, 5.0f, engine::RGBByteColor(244, 255, 91), 1,
        Vec2(button->getPositionX(), 0.0f), BQUITooltip::kIntroNone);
    if (tooltip == nullptr) return nullptr;
    tooltip->setVisible(false);
    if (engine::Label* label = tooltip->getMainLabel()) {
        label->enableOutline(engine::RGBAByteColor(205, 105, 0, 255), 1);
        label->setLineSpacing(-2.0f);
    }
    _bottomRow->addChild(tooltip);
    // Bobs 2 points up and 2 down each second. The two moves cancel out, so the tooltip does not
    // drift however long it runs.
    tooltip->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::MoveBy::create(0.5f, Vec2(0.0f, 2.0f)), engine::MoveBy::create(0.5f, Vec2(0.0f, -2.0f)))));
    // Tied to the tooltip: a replaced tooltip no longer hears it.
    listen(event, tooltip, [tooltip] { tooltip->setVisible(true); });
    return tooltip;
}

// The tooltips hear only unlocks that happen while they exist; this catches those from before. It
// only shows them and never hides one.
void BQMapUILayer::refreshNewItemTooltips()
{
    if (_newHeroTooltip != nullptr && BQGameHeroes::getInstance()->hasNewHero()) _newHeroTooltip->setVisible(true);
    if (_newTowerTooltip != nullptr && BQTowerMetagameData::getInstance()->hasNewTower()) _newTowerTooltip->setVisible(true);
}

// Gives the whole row one font size: 17, or 14 as soon as one title is at least 140 wide at 17.
// Widths of 120 and 150 therefore put both buttons at 14.
void BQMapUILayer::fitButtonTitles()
{
    float size = 17.0f;
    for (engine::Node* child : _bottomRow->getChildren()) {
        auto* button = dynamic_cast<engine::ui::Button*>(child);
        if (button == nullptr) continue;
        // Each title is measured at 17 even if an earlier call shrank it; measured at 14 it could
        // seem to fit, and the row would change size from call to call.
        button->setTitleFontSize(17.0f);
        engine::Label* title = button->getTitleRenderer();
        if (title != nullptr && title->getContentSize().width >= kWideTitle) {
            size = 14.0f;
            break;
        }
    }
    // The search may have stopped early with some buttons set to 17 and others untouched, so the
    // result is written to the whole row. The tooltips in it fail the cast and are passed over.
    for (engine::Node* child : _bottomRow->getChildren()) {
        if (auto* button = dynamic_cast<engine::ui::Button*>(child)) button->setTitleFontSize(size);
    }
}

void BQMapUILayer::refreshHeroesButton()
{
    if (_heroesButton == nullptr) return;
    const std::string frame = BQGameHeroes::getInstance()->getSelectedHeroMapButton();
    // Only the pictures are swapped, so the button keeps its badge, title and touch handler. PLIST
    // means the names are sprite frames from a loaded sheet, not image files.
    _heroesButton->loadTextures(frame, frame, frame, engine::ui::Button::TextureResType::PLIST);
}

// Lists the pieces that exist, each with its present distance from its resting place. A row rests
// at zero, so its position is that distance; the plate rests at _hudHome, which has to be
// subtracted.
std::vector<BQMapUILayer::InterfacePiece> BQMapUILayer::getInterfacePieces() const
{
    std::vector<InterfacePiece> pieces;
    const auto add = [&pieces](const char* name, engine::Node* node, const Vec2& slide) {
        if (node != nullptr) pieces.push_back(InterfacePiece{name, node, slide});
    };
    add("heroes", _heroesButton, _bottomRow->getPosition());
    add("towers", _towersButton, _bottomRow->getPosition());
    add("upgrades", _upgradesButton, _bottomRow->getPosition());
    add("shop", _shopButton, _bottomRow->getPosition());
    add("achievements", _achievementsButton, _bottomRow->getPosition());
    add("options", _optionsButton, _topRow->getPosition());
    if (_hud != nullptr) add("hud", _hud, _hud->getPosition() - _hudHome);
    return pieces;
}

std::vector<engine::Rect> BQMapUILayer::getInterfaceBoxes() const
{
    std::vector<engine::Rect> boxes;
    for (const InterfacePiece& piece : getInterfacePieces()) {
        engine::Rect box = BQMapLayout::screenBox(piece.node, false);
        // Taking the slide off gives the box where the piece rests, even while it is hidden or
        // moving. With the bottom row at -185, a box found at height -150 is reported at 35.
        box.origin = box.origin - piece.slide;
        boxes.push_back(box);
    }
    return boxes;
}

void BQMapUILayer::refreshHudStars()
{
    if (_hud != nullptr) _hud->refreshStars();
}

// Moves a node to a fixed place, at once when seconds is zero or less. Easing in starts slowly,
// for leaving; easing out ends slowly, for arriving.
void BQMapUILayer::slideRow(engine::Node* row, const Vec2& to, float seconds, bool easeIn)
{
    // A slide still running would otherwise go on pulling the node to its old target. The new move
    // starts from wherever the node was stopped.
    row->stopAllActions();
    if (seconds <= 0.0f) {
        row->setPosition(to);
        return;
    }
    engine::ActionInterval* move = engine::MoveTo::create(seconds, to);
    row->runAction(easeIn ? static_cast<engine::ActionInterval*>(engine::EaseIn::create(move, 3.0f))
                          : static_cast<engine::ActionInterval*>(engine::EaseOut::create(move, 3.0f)));
}

void BQMapUILayer::slideHud(const Vec2& to, float seconds, bool easeIn)
{
    if (_hud != nullptr) slideRow(_hud, to, seconds, easeIn);
}

void BQMapUILayer::hideButtonsInstantly()
{
    slideRow(_bottomRow, Vec2(0.0f, -kRowOffset), 0.0f, false);
    slideRow(_topRow, Vec2(0.0f, kRowOffset), 0.0f, false);
    // Cleared here so that the next showButtons() slides the rows back instead of returning early.
    _buttonsShown = false;
}

void BQMapUILayer::hideButtons()
{
    slideRow(_bottomRow, Vec2(0.0f, -kRowOffset), 0.2f, true);
    slideRow(_topRow, Vec2(0.0f, kRowOffset), 0.2f, true);
    _buttonsShown = false;
}

void BQMapUILayer::showButtons()
{
    if (_buttonsShown) return;
    // The bottom row waits for the first level's tutorial; a later call brings it.
    if (BQGameSave::getInstance()->isTutorialViewed()) {
        slideRow(_bottomRow, Vec2(0.0f, 0.0f), 0.5f, false);
        // Set only together with the bottom row. Until the tutorial has been viewed the flag stays
        // false, so each call tests again and sends the top row to its place once more.
        _buttonsShown = true;
    }
    slideRow(_topRow, Vec2(0.0f, 0.0f), 0.5f, false);
}

void BQMapUILayer::hideHudInstantly()
{
    // The target is 100 above the resting place, not above the current one, so hiding twice does
    // not push the plate further up.
    slideHud(_hudHome + Vec2(0.0f, kHudOffset), 0.0f, false);
    _hudShown = false;
}

void BQMapUILayer::hideHud()
{
    slideHud(_hudHome + Vec2(0.0f, kHudOffset), 0.2f, true);
    _hudShown = false;
}

void BQMapUILayer::showHud()
{
    if (_hudShown) return;
    _hudShown = true;
    slideHud(_hudHome, 0.5f, false);
}

// Hides the badge only for now: the next "refresh_upgrade_points_alert" shows it again if free
// points remain.
void BQMapUILayer::hideUpgradesAlert()
{
    if (_upgradesBadge != nullptr) _upgradesBadge->setVisible(false);
}

void BQMapUILayer::hideHeroesAlert()
{
    if (_heroesBadge != nullptr) _heroesBadge->setVisible(false);
}

// Takes null for a screen that could not be made, so the handlers can pass on the result of
// create() unchecked.
void BQMapUILayer::openScreen(engine::Node* screen, const char* name)
{
    BQMapScene* map = BQUtils::getMapScene();
    // Without its screen the tap leaves the map's menu flag alone, so the other buttons stay alive.
    if (screen == nullptr || map == nullptr) {
        engine::log("ERROR: BQMapUILayer: the %s screen could not be opened", name);
        return;
    }
    // The flag and the current menu are set before the screen is added, so both already hold when
    // the screen enters the running scene.
    map->setMenuOpen(true);
    map->setCurrentMenu(screen);
    addChild(screen, kScreenZ);
}

void BQMapUILayer::onOptionsButton()
{
    BQUIMapOptions* options = BQUIMapOptions::create();
    // The interface goes away only when there is a screen to show; otherwise a failed creation
    // would leave the map without its buttons.
    if (options != nullptr) {
        hideButtonsInstantly();
        hideHudInstantly();
    }
    openScreen(options, "options");
}

void BQMapUILayer::onHeroesButton()
{
    // Hidden by the tap itself, whether or not the room opens. refreshNewItemTooltips() brings it
    // back if the heroes still report a new one.
    if (_newHeroTooltip != nullptr) _newHeroTooltip->setVisible(false);
    openScreen(BQUIMapHeroRoom::create(), "heroes");
}

void BQMapUILayer::onTowersButton()
{
    if (_newTowerTooltip != nullptr) _newTowerTooltip->setVisible(false);
    openScreen(BQUIMapTowerRoom::create(), "towers");
}

void BQMapUILayer::onUpgradesButton()
{
    // A node can have only one parent, so a tap is dropped while the shared screen is still
    // attached from an earlier opening.
    if (_upgradesScreen != nullptr && _upgradesScreen->getParent() != nullptr) return;
    openScreen(_upgradesScreen, "upgrades");
    // Follows openScreen() because the screen has to be on the layer, as the map's current menu,
    // before it is shown.
    if (_upgradesScreen != nullptr) _upgradesScreen->show();
}

void BQMapUILayer::onShopButton()
{
    openScreen(BQUIMapSpecialWeaponRoom::create(), "shop");
}

void BQMapUILayer::onAchievementsButton()
{
    openScreen(BQUIMapAchievementsRoom::create(), "achievements");
}

// Button titles are rewritten in place, which keeps the buttons and their badges, while the two
// tooltips are made anew for the language's size and wrap.
void BQMapUILayer::onLanguageChange()
{
    const std::string font = BQLocalization::getFontPath("Comic_Book.ttf");
    const std::pair<engine::ui::Button*, const char*> titles[] = {
        {_heroesButton, "MAP_BUTTON_HEROES"}, {_upgradesButton, "MAP_BUTTON_UPGRADES"},
        {_towersButton, "MAP_BUTTON_TOWERS"}, {_shopButton, "MAP_BUTTON_SHOP"},
        {_achievementsButton, "MAP_BUTTON_ACHIEVEMENTS"}};
    for (const auto& [button, key] : titles) {
        if (button == nullptr) continue;
        button->setTitleFontName(font);
        button->setTitleText(BQLocalization::translate(key));
    }
    if (_newHeroTooltip != nullptr) _newHeroTooltip->removeFromParentAndCleanup(true);
    _newHeroTooltip = createNewAlertForButton(_heroesButton, "MAP_NEW_HERO_ALERT", "on_new_hero_unlocked");
    if (_newTowerTooltip != nullptr) _newTowerTooltip->removeFromParentAndCleanup(true);
    _newTowerTooltip = createNewAlertForButton(_towersButton, "MAP_NEW_TOWER_ALERT", "on_new_tower_unlocked");
    // The new tooltips start hidden, so one that was showing before the change has to be brought
    // back from the stored state.
    refreshNewItemTooltips();
    if (_upgradesScreen != nullptr) _upgradesScreen->refreshTexts();
    // Comes last because the new words and font change the widths: a row at 14 may return to 17,
    // or the other way round.
    fitButtonTitles();
}
