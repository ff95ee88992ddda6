/*
 * Turns a level's reward data into a row of cards, deals and turns them one after another, and
 * waits for a tap to send them away. init() creates the cards, lays out the row and schedules
 * showRewardIcons(), which deals the cards and then starts their turns. Cards report through
 * "on_reward_shown"; once as many reports as cards are in, the tap text fades in and _readyToClose
 * is set. From then on onCoverTouch() runs the leaving, posts "on_rewards_closed" and removes the
 * screen. The order of _rewards rules the layout, the dealing, the turning and the hiding.
 */
#include "game/map/BQUIMapDizezuRewardScreen.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapDizezuReward.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameProgress.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using engine::RGBAFloatColor;
using engine::Value;
using engine::ValueMap;

constexpr int kCoverOpacity = 217;
constexpr float kDealStep = 0.16f;
// The time a card's appear() takes, 0.27 + 0.1 + 0.1 s, so the first card turns when the last one
// dealt has come to rest.
constexpr float kRevealFirst = 0.47f;
constexpr float kRevealStep = 0.3f;
constexpr float kHideStep = 0.1f;
constexpr float kCoverFade = 0.63f;
// The width of a card's title and subtitle, and the room the row keeps free at each side of the screen.
constexpr float kTextWidth = 220.0f;
constexpr float kRowMargin = 16.0f;
const char* const kFrame = "map_reward_frame.png";

void post(const char* event)
{
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event);
}

bool isColour(const Value& value)
{
    // The type is tested first, because the value is read as a map right after. Only r, g and b
    // are required.
    if (value.getType() != Value::Type::MAP) return false;
    const ValueMap& colour = value.asValueMap();
    return colour.count("r") != 0 && colour.count("g") != 0 && colour.count("b") != 0;
}

// The frame's colours for the towers' highest level.
void towerLevelColours(int level, BQRewardInfo& info)
{
    if (level == 3) {
        info.lightColor = RGBAFloatColor(0.59f, 0.89f, 0.78f, 1.0f);
        info.darkColor = RGBAFloatColor(0.28f, 0.53f, 0.44f, 1.0f);
    } else if (level == 2) {
        info.lightColor = RGBAFloatColor(0.98f, 0.63f, 0.0f, 1.0f);
        info.darkColor = RGBAFloatColor(0.76f, 0.47f, 0.0f, 1.0f);
    } else {
        // Any level other than 3 and 2 ends up here.
        info.lightColor = RGBAFloatColor(0.99f, 0.84f, 0.0f, 1.0f);
        info.darkColor = RGBAFloatColor(0.85f, 0.57f, 0.0f, 1.0f);
    }
}

} // namespace

BQUIMapDizezuRewardScreen* BQUIMapDizezuRewardScreen::create(int level)
{
    auto* screen = new (std::nothrow) BQUIMapDizezuRewardScreen();
    if (screen == nullptr) return nullptr;
    if (!screen->init(level)) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool BQUIMapDizezuRewardScreen::init(int level)
{
    if (!engine::Sprite::init()) return false;
    setName("uiRewardScreen");
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
    setContentSize(window);
    const float w = window.width;
    const float h = window.height;
    _tapLabel = BQUIUtils::createLabel(BQLocalization::translate("TAP_TO_CONTINUE"),
                                       BQLocalization::getFontPath("Comic_Book.ttf"), 17, engine::RGBByteColor(209, 205, 181),
                                       engine::Vec2(w / 2.0f, h / 2.0f - 240.0f), engine::Size::ZERO,
                                       engine::Vec2(0.5f, 0.5f));
    if (_tapLabel != nullptr) {
        // Stays transparent until onRewardShown() fades it in.
        _tapLabel->setOpacity(0);
        addChild(_tapLabel);
    }
    setScale(BQUtils::getWideScreenScale());
    _cover = SWCoverLayer::create(this);
    if (_cover != nullptr) {
        _cover->setName("uiRewardScreenCoverLayer");
        // The screen stands at the window's middle, so both differences come out as 0.
        _cover->setPosition(engine::Vec2(w / 2.0f - getPositionX(), h / 2.0f - getPositionY()));
        _cover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        _cover->setOpacity(kCoverOpacity);
        // Beside the screen, under it: the screen is added after it at the same z.
        if (BQMapScene* map = BQMapScene::getRunning()) {
            map->addChildToUILayer(_cover, 0);
        } else {
            addChild(_cover, -1);
        }
    }
    // This only schedules the deal; the cards are created further down, before the callback can
    // run.
    runAction(BQUtils::delayedCallback([this] { showRewardIcons(); }, kDealDelay));
    _row = engine::Node::create();
    if (_row == nullptr) return false;
    addChild(_row);
    // The order matters from here: the rewards are refreshed before createRewards() reads them,
    // and the row can be laid out only when the number of cards is known.
    BQGameProgress::getInstance()->refreshLevelRewards(level);
    createRewards(level);
    layoutRewards();
    // Set up after the cards but before any of them can turn, so no report is missed.
    auto* shown = engine::EventListenerCustom::create("on_reward_shown", [this](engine::EventCustom*) { onRewardShown(); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(shown, this);
    return true;
}

// Goes through the kinds of reward in a fixed order, which becomes the order of the cards in the
// row: upgrade points, towers, highest tower level, heroes, build-menu slot. A kind the level does
// not give adds no card, so the row can stay empty; showRewardIcons() deals with that.
void BQUIMapDizezuRewardScreen::createRewards(int level)
{
    const ValueMap rewards = BQGameProgress::getInstance()->getLevelReward(level);
    const Value& points = BQUtils::getValue(rewards, "upgrade_points");
    if (points.getType() != Value::Type::NONE) {
        BQRewardInfo info;
        info.image = "map_reward_soul.png";
        info.lightColor = RGBAFloatColor(0.72f, 0.93f, 0.1f, 1.0f);
        info.darkColor = RGBAFloatColor(0.39f, 0.72f, 0.0f, 1.0f);
        info.title.text = BQLocalization::translate("REWARD_UPGRADE_POINTS");
        info.subtitle.text = "x " + std::to_string(points.asInt());
        addReward(info);
        post("on_upgrade_points_change");
        post("refresh_upgrade_points_alert");
    }
    const Value& towers = BQUtils::getValue(rewards, "tower_unlocks");
    if (towers.getType() == Value::Type::VECTOR) {
        for (const Value& key : towers.asValueVector()) addUnlockReward(key.asString(), true);
        // Posted once for the whole list and not per tower, even when a key in it got no card.
        post("on_new_tower_unlocked");
    }
    const Value& maxTower = BQUtils::getValue(rewards, "max_tower_unlock");
    if (maxTower.getType() != Value::Type::NONE) {
        const int top = maxTower.asInt();
        BQRewardInfo info;
        // The picture's number is one below the level: level 3 uses
        // "map_reward_tower_lvl_0002.png".
        info.image = "map_reward_tower_lvl_000" + std::to_string(top - 1) + ".png";
        towerLevelColours(top, info);
        info.title.text = BQLocalization::translate("REWARD_TOWER_MAX_UNLOCKED");
        info.subtitle.text = BQLocalization::translate("HERO_ROOM_LVL") + " " + std::to_string(top);
        addReward(info);
    }
    const Value& heroes = BQUtils::getValue(rewards, "heroes_unlocks");
    if (heroes.getType() == Value::Type::VECTOR) {
        for (const Value& key : heroes.asValueVector()) addUnlockReward(key.asString(), false);
        post("on_new_hero_unlocked");
    }
    // The fifth build-menu slot is what "unlock_quickmenu_bottom" gives.
    if (BQUtils::getValue(rewards, "unlock_quickmenu_bottom").asBool()) {
        BQRewardInfo info;
        info.image = "map_reward_tower_lvl_0001.png";
        info.lightColor = RGBAFloatColor(1.0f, 0.0f, 0.0f, 1.0f);
        info.darkColor = RGBAFloatColor(0.0f, 0.0f, 1.0f, 1.0f);
        info.title.text = BQLocalization::translate("REWARD_TOWER_SLOT_UNLOCKED");
        addReward(info);
    }
}

// Towers and heroes share this path and differ in their data source, in the key of their name and
// in the title. A key that is unknown or has an incomplete config is logged and gets no card, and
// the other rewards carry on.
bool BQUIMapDizezuRewardScreen::addUnlockReward(const std::string& key, bool tower)
{
    const int index = tower ? BQTowerMetagameData::getInstance()->getTowerIndex(key)
                            : BQGameHeroes::getInstance()->getHeroIndex(key);
    const ValueMap& config = tower ? BQTowerMetagameData::getInstance()->getTowerConfig(index)
                                   : BQGameHeroes::getInstance()->getHeroConfig(index);
    const char* nameKey = tower ? "text_name" : "name_text";
    // Everything read with at() below is checked here first, since at() needs the key to be there.
    const bool complete = index >= 0 && config.count("room_portrait_large") != 0 && config.count(nameKey) != 0 &&
                          isColour(BQUtils::getValue(config, "frame_color_light")) &&
                          isColour(BQUtils::getValue(config, "frame_color_dark"));
    if (!complete) {
        engine::log("ERROR: BQUIMapDizezuRewardScreen: no card for the %s \"%s\": unknown, or its config lacks "
                    "\"room_portrait_large\", \"%s\" or a colour",
                    tower ? "tower" : "hero", key.c_str(), nameKey);
        return false;
    }
    BQRewardInfo info;
    info.image = config.at("room_portrait_large").asString();
    // The card's intro multiplies this by 1.3, so the portrait comes in at 0.845 and settles at
    // 0.65.
    info.scale = 0.65f;
    info.lightColor = BQUtils::getColor4F(config.at("frame_color_light").asValueMap());
    info.darkColor = BQUtils::getColor4F(config.at("frame_color_dark").asValueMap());
    info.title.text = BQLocalization::translate(tower ? "REWARD_TOWER_UNLOCKED" : "REWARD_HERO_UNLOCKED");
    info.subtitle.text = BQLocalization::translate(config.at(nameKey).asString());
    addReward(info);
    // Reached only when the config was complete, so a skipped key is not marked as new.
    if (tower) {
        BQTowerMetagameData::getInstance()->setTowerNew(index);
    } else {
        BQGameHeroes::getInstance()->setHeroNew(index);
    }
    return true;
}

void BQUIMapDizezuRewardScreen::addReward(const BQRewardInfo& info)
{
    BQUIMapDizezuReward* card = BQUIMapDizezuReward::create(info);
    // A card that could not be made is left out of _rewards too, so onRewardShown() does not wait
    // for a report that never comes.
    if (card == nullptr) return;
    // The row becomes the card's parent, and the card adds its picture, frame and texts to that
    // parent. This is how they shrink together with the row.
    _row->addChild(card);
    _rewards.pushBack(card);
}

float BQUIMapDizezuRewardScreen::getCardWidth()
{
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kFrame);
    // The wider of frame and text counts; without the frame the text's 220 points stand in.
    return frame != nullptr ? std::max(kTextWidth, frame->getOriginalSize().width) : kTextWidth;
}

void BQUIMapDizezuRewardScreen::layoutRewards()
{
    const engine::Size& size = getContentSize();
    const int n = static_cast<int>(_rewards.size());
    // The centres of n cards span n - 1 spacings, and half of that span lies left of the middle. A
    // single card on 1024 points stands at 512. The rounding down keeps the first position on a
    // whole point.
    const float first = std::floor(static_cast<float>(static_cast<int>(size.width) / 2) -
                                   (kCardSpacing * n - kCardSpacing) / 2.0f);
    for (int i = 0; i < n; ++i) {
        _rewards.at(static_cast<std::size_t>(i))->setPosition(engine::Vec2(first + kCardSpacing * i, size.height / 2.0f));
    }
    // A row wider than the screen (five cards on 1024 points) shrinks about the screen's middle, cards, frames
    // and texts alike, so that no card is cut by an edge.
    const float needed = kCardSpacing * static_cast<float>(n - 1) + getCardWidth() + 2.0f * kRowMargin;
    // An empty row keeps scale 1, and a row that fits is never enlarged.
    const float scale = n > 0 && needed > size.width ? size.width / needed : 1.0f;
    _row->setScale(scale);
    // Scaling works from the row's origin, so the row is moved to keep the middle in place. At
    // scale 0.8 on 1024 points it moves by 102.4, and the middle lands at 102.4 + 0.8 * 512 = 512.
    _row->setPosition(engine::Vec2(size.width, size.height) * (0.5f * (1.0f - scale)));
}

void BQUIMapDizezuRewardScreen::showRewardIcons()
{
    const int n = static_cast<int>(_rewards.size());
    if (BQMapScene* map = BQMapScene::getRunning()) map->enableTouchWithDelay(kDealStep * n);
    if (n == 0) {
        // A reward of none of the card kinds: nothing would ever be shown, so the screen goes by itself.
        _readyToClose = true;
        // The flag has to be set before this call, or the handler would return without closing.
        onCoverTouch();
        return;
    }
    engine::Vector<engine::FiniteTimeAction*> steps;
    for (int i = 0; i < n; ++i) {
        BQUIMapDizezuReward* card = _rewards.at(static_cast<std::size_t>(i));
        // The delays add up within the sequence: four cards are dealt at 0, 0.16, 0.48 and 0.96 s.
        steps.pushBack(engine::DelayTime::create(kDealStep * i));
        steps.pushBack(engine::CallFunc::create([card] { card->appear(); }));
    }
    // Runs after the last card is dealt. The turns are separate actions and not steps of the
    // sequence, so they overlap: cards start at 0.47, 0.77 and 1.07 s, while one turn takes about
    // 1.23 s.
    steps.pushBack(engine::CallFunc::create([this, n] {
        for (int i = 0; i < n; ++i) {
            BQUIMapDizezuReward* card = _rewards.at(static_cast<std::size_t>(i));
            runAction(BQUtils::delayedCallback([card] { card->reveal(); }, kRevealFirst + kRevealStep * i));
        }
    }));
    runAction(engine::Sequence::create(steps));
}

void BQUIMapDizezuRewardScreen::onRewardShown()
{
    // With three cards the first two reports return here and the third goes on. The test is for
    // equality, so a report beyond that number does not start the text again.
    if (++_shownCount != static_cast<int>(_rewards.size())) return;
    if (_tapLabel == nullptr) {
        _readyToClose = true;
        return;
    }
    // The screen accepts the closing tap only after the 0.5 s fade, when the text is fully there.
    _tapLabel->runAction(engine::Sequence::createWithTwoActions(engine::FadeIn::create(0.5f),
                                                                engine::CallFunc::create([this] { _readyToClose = true; })));
}

void BQUIMapDizezuRewardScreen::onCoverTouch()
{
    // The base handler runs for every tap, also for one that comes too early to close the screen.
    BQUIMapMenu::onCoverTouch();
    if (!_readyToClose) return;
    if (BQMapScene* map = BQMapScene::getRunning()) map->addTouchCover();
    engine::Vector<engine::FiniteTimeAction*> steps;
    for (BQUIMapDizezuReward* card : _rewards) {
        steps.pushBack(engine::CallFunc::create([card] { card->hideReward(); }));
        steps.pushBack(engine::DelayTime::create(kHideStep));
    }
    // Without cards there are no steps to run, and only the cover's fade remains.
    if (!steps.empty()) runAction(engine::Sequence::create(steps));
    if (_tapLabel != nullptr) _tapLabel->runAction(engine::FadeOut::create(0.2f));
    // Cleared at once, so another tap during the leaving cannot start it a second time.
    _readyToClose = false;
    // Cards leave 0.1 s apart and the cover's fade follows: with three cards they go at 0, 0.1 and
    // 0.2 s, the fade starts at 0.3 s and the screen is gone at 0.93 s.
    const float wait = kHideStep * static_cast<float>(_rewards.size());
    engine::FiniteTimeAction* fade = engine::DelayTime::create(kCoverFade);
    // The sequence runs on the screen, but this step has to change the cover. Without a cover the
    // plain delay keeps the same timing.
    if (_cover != nullptr) fade = engine::TargetedAction::create(_cover, engine::FadeTo::create(kCoverFade, 0));
    runAction(engine::Sequence::create(engine::DelayTime::create(wait), fade, engine::CallFunc::create([this] {
                                           post("on_rewards_closed");
                                           // The cover stands beside the screen in the interface layer.
                                           if (_cover != nullptr && _cover->getParent() != this) {
                                               // A cover that is the screen's own child goes with
                                               // it; one in the map's interface layer would stay
                                               // behind after the screen is gone.
                                               _cover->removeFromParentAndCleanup(true);
                                           }
                                           // Comes last, because leaving the parent can end the
                                           // screen's life and nothing may use its members after
                                           // that.
                                           removeFromParentAndCleanup(true);
                                       }),
                                       nullptr));
}
