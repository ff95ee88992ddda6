/*
 * Shows achievements as pages in a horizontal list, with a marker at either side counting the
 * claimable entries on pages scrolled out of view. init() builds the list, the done button and the
 * markers before it counts and plays the entrance. When the list's container moves,
 * updateIndicators() counts again and remembers the page to which a tap on each marker scrolls.
 * hide() sends the pieces away and closes the menu, and the button handlers ignore touches once
 * closing has begun.
 */
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollViewBar.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoomScrollIcon.h"

#include <functional>
#include <new>
#include <string>

using engine::Vec2;

namespace {

constexpr float kEaseRate = 2.0f;
constexpr float kIndicatorFade = 0.1f;
constexpr float kLeave = 0.0833f;
const engine::Size kPageSize(400.0f, 480.0f);
// From the top entry down, 154 points apart, in the page's own coordinates. The index is the
// entry's slot on its page, so a change of kEntriesPerPage needs a matching set of positions here.
const Vec2 kEntryPositions[BQUIMapAchievementsRoom::kEntriesPerPage] = {Vec2(200.0f, 400.0f), Vec2(200.0f, 246.0f),
                                                                        Vec2(200.0f, 92.0f)};
const Vec2 kRightTitle(36.0f, 37.0f);
const Vec2 kLeftTitle(50.0f, 37.0f);
const char* const kIndicatorFont = "fonts/ObelixPro.ttf";
constexpr float kScrollBarWidth = 8.0f;
const engine::RGBByteColor kScrollBarColour(226, 209, 183);

// Starts fast and slows towards the end. With a rate of 2 the progress is the square root of the
// time, so a quarter of the way through the time half the distance is covered.
engine::ActionInterval* eased(engine::ActionInterval* action)
{
    return engine::EaseOut::create(action, kEaseRate);
}

// A piece leaving: a small step one way, then further the other way while it fades.
void leave(engine::Node* node, const Vec2& step, const Vec2& away)
{
    // Buttons that could not be made are passed in as null, so hide() needs no checks of its own.
    if (node == nullptr) return;
    // Entrance moves and fades may still be running and would pull against the ones started here.
    // This also drops the recount that playIntro() queues on the right indicator.
    node->stopAllActions();
    node->runAction(engine::Sequence::createWithTwoActions(
        engine::MoveBy::create(0.016f, step),
        engine::Spawn::createWithTwoActions(engine::MoveBy::create(kLeave, away), engine::FadeOut::create(kLeave))));
}

} // namespace

BQUIMapAchievementsRoom* BQUIMapAchievementsRoom::create()
{
    auto* room = new (std::nothrow) BQUIMapAchievementsRoom();
    if (room == nullptr) return nullptr;
    if (!room->init()) {
        delete room;
        return nullptr;
    }
    room->autorelease();
    return room;
}

bool BQUIMapAchievementsRoom::init()
{
    if (!initMenu(true, 0)) return false;
    _uiSettings = BQGameAchievements::getInstance()->getUiSettings();
    createList();
    using namespace std::placeholders;
    _doneButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_DONE"), Vec2(907.0f, 141.0f),
                                                std::bind(&BQUIMapAchievementsRoom::onDoneTouch, this, _1, _2));
    if (_doneButton != nullptr) addChild(_doneButton);
    createIndicators();
    // Has to follow both createList() and createIndicators(). setIndicatorCount() records a count
    // even when the indicator is null and skips an unchanged one, so counting before the markers
    // exist would leave them hidden until the number changed.
    updateIndicators();
    playIntro();
    finishMenu();
    return true;
}

void BQUIMapAchievementsRoom::createList()
{
    // Whole pages only, clipped at the list's edges: a page cut by the screen's edge hid its entries' ends
    // under the right indicator, and nothing told the list went on. The scroll bar under the pages does.
    _list = BQUIUtils::createListView(Vec2(600.0f, 420.0f), Vec2(0.5f, 0.5f),
                                      engine::Size(kPageSize.width * kPagesInView, kPageSize.height), "",
                                      static_cast<int>(engine::ui::ScrollView::Direction::HORIZONTAL), 0.0f);
    // The room still opens without a list; the methods that use _list check it for null.
    if (_list == nullptr) return;
    _list->setClippingEnabled(true);
    _list->setScrollBarEnabled(true);
    _list->setScrollBarAutoHideEnabled(false);
    _list->setScrollBarWidth(kScrollBarWidth);
    if (engine::ui::ScrollViewBar* bar = _list->getHorizontalScrollBar()) {
        bar->setColor(kScrollBarColour);
        bar->setOpacity(230);
        bar->setPositionFromCorner(Vec2(kScrollBarWidth, kScrollBarWidth));
    }
    using namespace std::placeholders;
    _list->addEventListener(
        engine::ui::ScrollView::EventCallback(std::bind(&BQUIMapAchievementsRoom::onListScroll, this, _1, _2)));
    addChild(_list);
    const engine::ValueVector definitions = BQGameAchievements::getInstance()->getDefinitions();
    // Each pass fills one page. With three entries a page, seven definitions start pages at 0, 3
    // and 6, and the second bound of the inner loop ends the last page after one entry.
    for (std::size_t first = 0; first < definitions.size(); first += kEntriesPerPage) {
        engine::ui::Layout* page = engine::ui::Layout::create();
        page->setContentSize(kPageSize);
        for (std::size_t slot = 0; slot < kEntriesPerPage && first + slot < definitions.size(); ++slot) {
            const engine::Value& definition = definitions[first + slot];
            // A definition that is skipped leaves a gap on its page, because the position goes by
            // the slot number and not by how many entries were added.
            if (definition.getType() != engine::Value::Type::MAP) continue;
            auto* entry = BQUIMapAchievementsRoomScrollIcon::create(definition.asValueMap(), this);
            if (entry == nullptr) continue;
            entry->setCascadeOpacityEnabled(true);
            entry->setPosition(kEntryPositions[slot]);
            page->addChild(entry);
        }
        _list->pushBackItem(page);
    }
    // Placed now and not at the next drawn frame, because init() goes on to updateIndicators(),
    // which reads the pages' positions.
    _list->doLayout();
}

// Each marker is a button inside a holder node. The holder carries the endless pulse while the
// button carries its fades and touch scaling, so the two scales do not overwrite each other and
// stopping the button's actions leaves the pulse running.
void BQUIMapAchievementsRoom::createIndicators()
{
    _rightHolder = engine::Node::create();
    _rightHolder->setPosition(Vec2(1020.0f, 440.0f));
    _leftHolder = engine::Node::create();
    _leftHolder->setPosition(Vec2(85.0f, 440.0f));
    addChild(_rightHolder);
    addChild(_leftHolder);
    const auto indicator = [this](const std::string& frame, bool right, const Vec2& titleAt) {
        engine::ui::Button* button = BQUIUtils::createButtonWithOutlinedTitle(
            frame, frame, frame, "1", kIndicatorFont, 35, engine::RGBByteColor(255, 255, 255), Vec2(),
            [this, right](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
                onIndicatorTouch(sender, type, right);
            },
            titleAt, engine::RGBAByteColor(219, 128, 0, 255));
        if (button == nullptr) return button;
        button->setAnchorPoint(Vec2(1.0f, 0.5f));
        // Starts invisible and disabled, the state that setIndicatorCount() expects for a count of
        // 0. It fades the button in and enables it when the count rises from there.
        button->setOpacity(0);
        button->setEnabled(false);
        (right ? _rightHolder : _leftHolder)->addChild(button);
        return button;
    };
    _rightIndicator = indicator("achievement_amount_indicator.png", true, kRightTitle);
    _leftIndicator = indicator("achievement_amount_indicator_left.png", false, kLeftTitle);
    for (engine::Node* holder : {_rightHolder, _leftHolder}) {
        // Grows by 5 percent and returns, about two thirds of a second for the round.
        holder->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::ScaleTo::create(0.33f, 1.05f), engine::ScaleTo::create(0.33f, 1.0f))));
    }
}

// Counts claimable entries by the place of their page, not their own, so the entries of one page
// move in or out of the count together. Without a list both counts come out as 0 and the markers
// are switched off.
void BQUIMapAchievementsRoom::updateIndicators()
{
    // -1 means that there is no page to go to, and onIndicatorTouch() then does not scroll.
    _firstRightPage = -1;
    _lastLeftPage = -1;
    int right = 0;
    int left = 0;
    if (_list != nullptr) {
        const float container = _list->getInnerContainer()->getPositionX();
        const float halfList = _list->getContentSize().width / 2.0f;
        const auto& pages = _list->getItems();
        for (ssize_t n = 0; n < pages.size(); ++n) {
            engine::ui::Widget* page = pages.at(n);
            const float width = page->getContentSize().width;
            // The distance from the middle of the list's window to the middle of the page,
            // negative to the left. In a list 800 wide, a page 400 wide whose left edge is at 800
            // has its middle at 1000, which gives 600 with the container at 0 and 200 once the
            // container has moved to -400.
            const float offset = page->getPositionX() - page->getAnchorPoint().x * width + width / 2.0f - halfList +
                                 container;
            for (engine::Node* child : page->getChildren()) {
                auto* entry = dynamic_cast<BQUIMapAchievementsRoomScrollIcon*>(child);
                if (entry == nullptr || !entry->isClaimable()) continue;
                // A page counts as out of view when its middle is more than kOutOfViewBeyondEdge
                // past the edge of the window, so one that is only partly cut off may still be
                // treated as visible.
                if (offset > halfList + kOutOfViewBeyondEdge) {
                    ++right;
                    // Pages are walked from left to right, so the first hit on this side is the
                    // one nearest the window. On the left each hit overwrites the one before,
                    // which leaves the nearest page there as well.
                    if (_firstRightPage == -1) _firstRightPage = static_cast<int>(n);
                } else if (offset < -halfList - kOutOfViewBeyondEdge) {
                    ++left;
                    _lastLeftPage = static_cast<int>(n);
                }
            }
        }
    }
    setIndicatorCount(_rightIndicator, _rightCount, right, kRightTitle);
    setIndicatorCount(_leftIndicator, _leftCount, left, kLeftTitle);
}

// shown is the caller's record of the last count and is updated here through the reference.
void BQUIMapAchievementsRoom::setIndicatorCount(engine::ui::Button* indicator, int& shown, int count,
                                                const Vec2& titleAt)
{
    // Scrolling calls this again and again; leaving early on an unchanged count keeps the fades
    // from being restarted.
    if (count == shown) return;
    if (indicator != nullptr) {
        if (count > 0) {
            // Only a rise from 0 fades the marker in. Going from 2 to 3 changes just the number.
            if (shown == 0) {
                indicator->setEnabled(true);
                indicator->stopAllActions();
                indicator->runAction(engine::FadeIn::create(kIndicatorFade));
            }
            indicator->setTitleText(std::to_string(count));
            if (engine::Label* title = indicator->getTitleRenderer()) {
                // The title is placed again after its text changes, with the correction for the
                // font applied to the position passed in.
                title->setPosition(BQLocalization::adjustPositionForFont(titleAt, kIndicatorFont));
            }
        } else {
            // Disabled before the fade begins, so a marker on its way out takes no taps.
            indicator->setEnabled(false);
            indicator->stopAllActions();
            indicator->runAction(engine::FadeOut::create(kIndicatorFade));
        }
    }
    shown = count;
}

void BQUIMapAchievementsRoom::onListScroll(engine::Ref* /*sender*/, engine::ui::ScrollView::EventType type)
{
    if (type == engine::ui::ScrollView::EventType::CONTAINER_MOVED) updateIndicators();
}

void BQUIMapAchievementsRoom::onIndicatorTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type, bool right)
{
    auto* button = dynamic_cast<engine::ui::Widget*>(sender);
    if (button == nullptr || isClosing()) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
    if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    // The page was chosen by the last count, and its number is an index into the list's items, as
    // scrollToItem() expects.
    const int page = right ? _firstRightPage : _lastLeftPage;
    if (page >= 0 && _list != nullptr) {
        // The two middle points bring the centre of the page to the centre of the list's window.
        _list->scrollToItem(page, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), _list->getScrollDuration());
    }
    BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
}

// The pieces come in one after another, each going slightly past its place and then settling.
void BQUIMapAchievementsRoom::playIntro()
{
    if (_list != nullptr) {
        _list->setCascadeOpacityEnabled(true);
        _list->setOpacity(0);
        // The list starts at x 600, where createList() put it, slides left to 505 and settles at
        // 512. The paired step lasts as long as its longer part, the 0.15 second fade.
        _list->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.08f),
            engine::Spawn::createWithTwoActions(eased(engine::MoveTo::create(0.09f, Vec2(505.0f, 420.0f))),
                                                eased(engine::FadeIn::create(0.15f))),
            engine::MoveTo::create(0.0333f, Vec2(512.0f, 420.0f)), nullptr));
        for (engine::ui::Widget* page : _list->getItems()) {
            page->setCascadeOpacityEnabled(true);
            page->setOpacity(0);
            // The pages fade in on their own until 0.31 seconds, a little after the list itself is
            // opaque at 0.23.
            page->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.08f),
                                                                   eased(engine::FadeIn::create(0.23f))));
        }
    }
    if (_doneButton != nullptr) {
        // Read before the button is shifted, since both later moves are measured from it. With the
        // button made at a height of 141, it starts at 104, rises to 147 and comes to rest at 141.
        const Vec2 home = _doneButton->getPosition();
        _doneButton->setPosition(home - Vec2(0.0f, 37.0f));
        _doneButton->setCascadeOpacityEnabled(true);
        _doneButton->setOpacity(0);
        _doneButton->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.2333f),
            engine::Spawn::createWithTwoActions(eased(engine::MoveTo::create(0.0833f, home + Vec2(0.0f, 6.0f))),
                                                eased(engine::FadeIn::create(0.0833f))),
            engine::MoveTo::create(0.0333f, home), nullptr));
    }
    // Counted again once the list has settled in the middle.
    if (_rightIndicator != nullptr) {
        // The wait runs on the indicator, so leave() cancels it if the room is closed before the
        // time is up.
        _rightIndicator->runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(0.25f), engine::CallFunc::create([this] { updateIndicators(); })));
    }
}

void BQUIMapAchievementsRoom::onDoneTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type)
{
    auto* button = dynamic_cast<engine::ui::Widget*>(sender);
    if (button == nullptr || isClosing()) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
    if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
    hide();
}

// A second call while the room is closing does nothing, so the exit is not started twice.
void BQUIMapAchievementsRoom::hide()
{
    if (isClosing()) return;
    if (_list != nullptr) {
        // Ends an entrance still in progress, whose move to a fixed place would work against the
        // slide to the right.
        _list->stopAllActions();
        _list->runAction(engine::Spawn::createWithTwoActions(engine::MoveBy::create(kLeave, Vec2(60.0f, 0.0f)),
                                                             engine::FadeOut::create(kLeave)));
        for (engine::ui::Widget* page : _list->getItems()) {
            page->stopAllActions();
            // The pages had fades of their own in playIntro(), so they are stopped and faded out
            // here beside the list.
            page->runAction(engine::FadeOut::create(kLeave));
        }
    }
    // The done button lifts by 3 and then drops by 15, while the markers first step inwards and
    // then leave towards their own sides. Each exit takes about a tenth of a second.
    leave(_doneButton, Vec2(0.0f, 3.0f), Vec2(0.0f, -15.0f));
    leave(_rightIndicator, Vec2(-3.0f, 0.0f), Vec2(15.0f, 0.0f));
    leave(_leftIndicator, Vec2(3.0f, 0.0f), Vec2(-15.0f, 0.0f));
    // Last: away from the map the room is gone once closed.
    closeMenu(false);
    // Goes through the director and touches no member, since the room may no longer exist after
    // closeMenu().
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("refresh_achievement_alert");
}
