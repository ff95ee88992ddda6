/*
 * Asks for a birth month and year and turns the answer into the stored consent state. init()
 * builds the panel and fills the two date buttons from UserAgeConsent or, failing that, from the
 * clock; each button carries a drop-down list whose items write their title back to it. The button
 * titles are therefore the only record of the choice until onConfirm() parses them. A date that is
 * not in the past shakes the buttons; an accepted one applies the remote config, stores the birth
 * date and the policy flag, saves, and closes through hide(), which hands control back to the main
 * menu.
 */
#include "game/map/BQMainMenuPrivacyAlert.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQClock.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQListView.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/UserAgeConsent.h"

#include <cstdlib>
#include <ctime>
#include <new>

using engine::Vec2;

namespace {

constexpr int kCoverOpacity = 180;
constexpr int kRussian = 6;
constexpr int kYears = 101;
constexpr float kListHeight = 162.0f;
constexpr float kShakeStep = 0.1f;
// The steps are relative and add up to 0, so a button ends where it began: it passes through 5,
// -10, 10, -10 and 0. Changed values have to keep that sum.
const float kShake[] = {5.0f, -15.0f, 20.0f, -20.0f, 10.0f};
const engine::RGBByteColor kLight(227, 207, 194);
const char* const kMonthFrame = "privacy_age_month_box.png";
const char* const kYearFrame = "privacy_age_year_box.png";
const char* const kConfirmFrame = "privacy_age_confirm_button.png";
const char* const kLinkFrame = "privacy_privacy&terms_button.png";

// The local date: the year and the month counted from 0.
void localDate(int& year, int& month)
{
    const std::time_t now = static_cast<std::time_t>(BQClock::getInstance()->getWallMillis() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 124 means 2024.
    year = 1900 + local.tm_year;
    month = local.tm_mon;
}

std::string font(const char* name)
{
    return BQLocalization::getFontPath(name);
}

// Calls the action when a touch on the widget ends.
engine::ui::Widget::TouchCallback onEnded(const std::function<void(engine::ui::Button*)>& action)
{
    // The action is captured by copy because the callback outlives the argument. The cast below
    // requires that the callback is attached to a Button and nothing else.
    return [action](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) action(static_cast<engine::ui::Button*>(sender));
    };
}

// Reads the number back from a button's title; atoi accepts the leading zero, so "03" gives 3. The
// date titles must stay plain digits for this to work.
int titleNumber(engine::ui::Button* button)
{
    return button != nullptr ? std::atoi(button->getTitleText().c_str()) : 0;
}

} // namespace

BQMainMenuPrivacyAlert* BQMainMenuPrivacyAlert::create()
{
    auto* alert = new (std::nothrow) BQMainMenuPrivacyAlert();
    if (alert == nullptr) return nullptr;
    if (!alert->init()) {
        delete alert;
        return nullptr;
    }
    alert->autorelease();
    return alert;
}

// Pads to two digits, 3 becoming "03"; the month button and its list share it, so their titles
// look alike.
std::string BQMainMenuPrivacyAlert::monthText(int month)
{
    return (month < 10 ? "0" : "") + std::to_string(month);
}

bool BQMainMenuPrivacyAlert::init()
{
    if (!engine::Sprite::init()) return false;
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    setPosition(Vec2(window.width / 2.0f, window.height / 2.0f));
    _cover = SWCoverLayer::create(nullptr);
    if (_cover != nullptr) {
        // The cover's parent is this alert, which sits at the window's centre, so the negated
        // position moves the cover's corner back to the parent's origin. In a 1000 by 600 window
        // that is (-500, -300).
        _cover->setPosition(Vec2(-getPositionX(), -getPositionY()));
        _cover->setAnchorPoint(Vec2(0.0f, 0.0f));
        _cover->setOpacity(kCoverOpacity);
        addChild(_cover, -1);
    }
    _container = engine::Sprite::createWithSpriteFrameName("privacy_container.png");
    if (_container == nullptr) {
        engine::log("ERROR: BQMainMenuPrivacyAlert: no frame privacy_container.png");
        _container = engine::Sprite::create();
        if (_container == nullptr) return false;
    }
    _container->setPosition(Vec2(0.0f, 50.0f));
    addChild(_container);
    const engine::Size& panel = _container->getContentSize();
    const float cw = panel.width;
    const float ch = panel.height;
    // The bars at 385 and 215 split the panel in three: the welcome text at 425 on top, the age
    // question at 354 and the date buttons at 290 in the middle, and the consent text, links and
    // confirm button below. A decoration whose frame is missing is left out.
    for (const auto& [frame, position] : {std::pair<const char*, Vec2>{"privacy_warning_header.png", Vec2(cw / 2, ch - 25)},
                                          {"privacy_division_bar.png", Vec2(cw / 2, 385)},
                                          {"privacy_division_bar.png", Vec2(cw / 2, 215)}}) {
        if (engine::Sprite* decoration = engine::Sprite::createWithSpriteFrameName(frame)) {
            decoration->setPosition(position);
            _container->addChild(decoration);
        }
    }
    buildTexts(cw);
    int year = 0;
    int month = 0;
    localDate(year, month);
    UserAgeConsent* consent = UserAgeConsent::getInstance();
    // A stored value of -1 means none is set, and month and year fall back separately. localDate()
    // counts months from 0, hence the 1 added. The fallback is the current month, which
    // onConfirm() refuses, so a player without a stored date has to pick one.
    buildDateButtons(cw, consent->getUserMonth() != -1 ? consent->getUserMonth() : month + 1,
                     consent->getUserYear() != -1 ? consent->getUserYear() : year);
    buildLinks(cw);
    // The scale goes on the container and not on the alert, so the cover keeps its own size.
    _container->setScale(BQUtils::getWideScreenScale());
    playIntro();
    return true;
}

void BQMainMenuPrivacyAlert::buildTexts(float width)
{
    struct Text {
        const char* key;
        const char* font;
        int size;
        engine::RGBByteColor colour;
        float y;
        engine::Size box;
    };
    const Text texts[] = {{"PRIVACY_POLICY_WELCOME", "ObelixPro.ttf", 35, kLight, 425, engine::Size(650, 60)},
                          {"PRIVACY_POLICY_ASK_AGE", "Comic_Book.ttf", 20, engine::RGBByteColor(150, 132, 120), 354,
                           engine::Size(400, 50)},
                          {"PRIVACY_POLICY_CONSENT_SHORT", "Comic_Book.ttf", 19, engine::RGBByteColor(229, 208, 195), 178,
                           engine::Size(535, 50)}};
    for (const Text& text : texts) {
        engine::Label* label = BQUIUtils::createAlignedLabel(
            BQLocalization::translate(text.key), font(text.font), text.size, text.colour, Vec2(width / 2, text.y), text.box,
            Vec2(0.5f, 0.5f), engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
        if (label == nullptr) continue;
        // Translations differ in length; shrinking keeps a long one inside its fixed box.
        label->setOverflow(engine::Label::Overflow::SHRINK);
        label->setName(text.key);
        _container->addChild(label);
    }
}

void BQMainMenuPrivacyAlert::buildDateButtons(float width, int month, int year)
{
    _monthButton = BQUIUtils::createButtonWithTitle(kMonthFrame, kMonthFrame, kMonthFrame, monthText(month),
                                                    font("ObelixPro.ttf"), 26, kLight, Vec2(width / 2 - 73, 290),
                                                    onEnded([this](engine::ui::Button*) { onMonthButton(); }));
    _yearButton = BQUIUtils::createButtonWithTitle(kYearFrame, kYearFrame, kYearFrame, std::to_string(year),
                                                   font("ObelixPro.ttf"), 26, kLight, Vec2(width / 2 + 62, 290),
                                                   onEnded([this](engine::ui::Button*) { onYearButton(); }));
    if (_monthButton != nullptr) {
        // Order 1 lifts the date buttons, and with them their open lists, above the texts, links
        // and confirm button, which are added at order 0.
        _container->addChild(_monthButton, 1);
        _monthList = buildList(_monthButton, kMonthFrame, 1, 12, 1, true, true);
    }
    if (_yearButton != nullptr) {
        _container->addChild(_yearButton, 1);
        int current = 0;
        int ignored = 0;
        localDate(current, ignored);
        // Counts down from the current year: with 101 entries and a clock in 2024 the list runs
        // from 2024 to 1924. The start comes from the clock and not from the year shown on the
        // button, which may be a stored one.
        _yearList = buildList(_yearButton, kYearFrame, current, kYears, -1, false, false);
    }
}

// Fills a list with count buttons, the value at each index being first + step * index, in the same
// frame and font as the owner. The months flag decides which handler an item calls. The owner must
// not be null, as its width sets the list's width.
BQListView* BQMainMenuPrivacyAlert::buildList(engine::ui::Button* owner, const std::string& frame, int first, int count,
                                              int step, bool twoDigits, bool months)
{
    BQListView* list = BQListView::create();
    if (list == nullptr) return nullptr;
    const engine::Size size(owner->getContentSize().width, kListHeight);
    list->setContentSize(size);
    // With the anchor at the top middle and y at 0, the list hangs down from the owner's lower
    // edge.
    list->setAnchorPoint(Vec2(0.5f, 1.0f));
    list->setPosition(Vec2(size.width / 2, 0.0f));
    list->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    list->setItemsMargin(0.0f);
    list->setTouchEnabled(true);
    list->setInnerContainerSize(size);
    list->setScrollBarEnabled(false);
    list->setSwallowTouches(false);
    list->setInertiaFactor(0.5f);
    list->setBounceEnabled(false);
    for (int index = 0; index < count; ++index) {
        const int value = first + step * index;
        engine::ui::Button* item = BQUIUtils::createButtonWithTitle(
            frame, frame, frame, twoDigits ? monthText(value) : std::to_string(value), font("ObelixPro.ttf"), 26, kLight,
            Vec2(0.0f, 0.0f), onEnded([this, months](engine::ui::Button* pressed) {
                if (months) {
                    onMonthItem(pressed);
                } else {
                    onYearItem(pressed);
                }
            }));
        if (item != nullptr) list->pushBackItem(item);
    }
    list->setVisible(false);
    // As a child of its button the list moves along when shake() moves the button.
    owner->addChild(list);
    return list;
}

void BQMainMenuPrivacyAlert::buildLinks(float width)
{
    _confirmButton = BQUIUtils::createButtonWithOutlinedTitle(
        kConfirmFrame, kConfirmFrame, kConfirmFrame, "BUTTON_CONFIRM", font("ObelixPro.ttf"), 29,
        engine::RGBByteColor(49, 28, 69), Vec2(width / 2, 50), BQUIUtils::standardTouch([this](engine::ui::Widget*) { onConfirm(); }),
        Vec2(0.0f, 0.0f), engine::RGBAByteColor(186, 169, 255, 255));
    if (_confirmButton != nullptr) {
        // The Russian title gets a wider button; nine-slice scaling stretches the frame without
        // distorting its corners.
        if (BQGameSave::getInstance()->getLanguage() == kRussian) {
            _confirmButton->setScale9Enabled(true);
            _confirmButton->setContentSize(engine::Size(350.0f, 65.0f));
        }
        _container->addChild(_confirmButton);
    }
    struct Link {
        engine::ui::Button** button;
        const char* key;
        float dx;
        void (*open)();
    };
    const Link links[] = {{&_privacyButton, "GENERAL_OPTIONS_PRIVACY_NO_LINEBREAK", -130.0f, &BQUtils::openPrivacyPolicy},
                          {&_termsButton, "BUTTON_TERMS", 130.0f, &BQUtils::openTermsOfService}};
    for (const Link& link : links) {
        // The function pointer is copied out because the links array is gone by the time the
        // button is touched.
        void (*open)() = link.open;
        engine::ui::Button* button = BQUIUtils::createButton(
            kLinkFrame, kLinkFrame, kLinkFrame, Vec2(width / 2 + link.dx, 120),
            BQUIUtils::standardTouch([open](engine::ui::Widget*) { open(); }));
        *link.button = button;
        if (button == nullptr) continue;
        button->setCascadeOpacityEnabled(true);
        const engine::Size& size = button->getContentSize();
        if (engine::Label* label = BQUIUtils::createAlignedLabel(
                BQLocalization::translate(link.key), font("ObelixPro.ttf"), 18, kLight,
                Vec2(size.width / 2, size.height / 2), engine::Size(225, 42), Vec2(0.5f, 0.5f),
                engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER)) {
            label->enableOutline(engine::RGBAByteColor(35, 16, 6, 255));
            button->addChild(label);
        }
        _container->addChild(button);
    }
}

void BQMainMenuPrivacyAlert::toggle(BQListView* list)
{
    if (list != nullptr) list->setVisible(!list->isVisible());
}

// Copying the title is what records the choice, since onConfirm() reads the button and not the
// list. The list closes even when there is no item to copy from.
void BQMainMenuPrivacyAlert::onMonthItem(engine::ui::Button* item)
{
    if (_monthButton != nullptr && item != nullptr) _monthButton->setTitleText(item->getTitleText());
    if (_monthList != nullptr) _monthList->setVisible(false);
}

void BQMainMenuPrivacyAlert::onYearItem(engine::ui::Button* item)
{
    if (_yearButton != nullptr && item != nullptr) _yearButton->setTitleText(item->getTitleText());
    if (_yearList != nullptr) _yearList->setVisible(false);
}

void BQMainMenuPrivacyAlert::onConfirm()
{
    // hide() sets _closing, so a press during the closing animation neither stores nor saves a
    // second time.
    if (_closing) return;
    const int month = titleNumber(_monthButton);
    const int year = titleNumber(_yearButton);
    int currentYear = 0;
    int currentMonth = 0;
    // With a clock in March 2024 this gives 2024 and 2. Month 3 of 2024 is refused because 3 > 2,
    // month 2 passes, and so does month 12 of 2023, as the month matters only within the current
    // year.
    localDate(currentYear, currentMonth);
    // The month counts from 1 and the current one from 0: this month of this year is refused too.
    if (year > currentYear || (year == currentYear && month > currentMonth)) {
        shake();
        return;
    }
    BQGameRemoteConfig::getInstance()->applyFetchedValues();
    if (_mainMenuLayer != nullptr) _mainMenuLayer->setRemoteConfigApplied(true);
    UserAgeConsent* consent = UserAgeConsent::getInstance();
    // The birth date is stored before isUnderConsentAge() is asked, so that the answer can rest on
    // the date just entered.
    consent->setUserBirth(month, year);
    BQGameSave* save = BQGameSave::getInstance();
    const bool minor = consent->isUnderConsentAge();
    // A minor's confirmation is recorded as the policy not being accepted, yet the dialog closes
    // in the same way as for an adult.
    save->setAcceptedPrivacyPolicy(!minor);
    if (minor) BQUtils::deleteMessagingToken();
    // The menu is handed the event name, age_consent_minor or age_consent_adult; nothing is sent
    // from here.
    if (_mainMenuLayer != nullptr) _mainMenuLayer->setPendingAnalyticsEvent(std::string("age_consent_") + (minor ? "minor" : "adult"));
    save->setSaveRequested(true);
    save->save();
    hide();
}

void BQMainMenuPrivacyAlert::shake()
{
    const engine::Size& panel = _container->getContentSize();
    // These home positions repeat those in buildDateButtons(); if one place changes without the
    // other, a refusal moves the buttons for good.
    const std::pair<engine::ui::Button*, Vec2> buttons[] = {{_monthButton, Vec2(panel.width / 2 - 73, 290)},
                                                            {_yearButton, Vec2(panel.width / 2 + 62, 290)}};
    float sign = 1.0f;
    for (const auto& [button, home] : buttons) {
        if (button != nullptr) {
            // A second refusal starts again from where the button belongs.
            button->stopAllActions();
            button->setPosition(home);
            engine::Vector<engine::FiniteTimeAction*> steps;
            for (float dx : kShake) steps.pushBack(engine::MoveBy::create(kShakeStep, Vec2(sign * dx, 0.0f)));
            button->runAction(engine::Sequence::create(steps));
        }
        // The sign flips between the buttons, so the month button first moves right while the year
        // button moves left.
        sign = -sign;
    }
}

void BQMainMenuPrivacyAlert::playIntro()
{
    BQUIMapAlert::dropIn(_container);
}

// Dips the panel by 3, then lifts it by 15 while it fades, about 0.1 s in all, before the menu's
// buttons are brought in and the alert removes itself.
void BQMainMenuPrivacyAlert::hide()
{
    if (_closing) return;
    _closing = true;
    // An entry animation that is still running would otherwise go on moving the container against
    // the closing one.
    _container->stopAllActions();
    _container->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.016f, Vec2(0.0f, -3.0f)),
        engine::Spawn::create(engine::MoveBy::create(0.0833f, Vec2(0.0f, 15.0f)), engine::FadeOut::create(0.0833f),
                              nullptr),
        engine::CallFunc::create([this] {
            // False selects the short delay for the side buttons, as no zoom into the picture
            // comes before them.
            if (_mainMenuLayer != nullptr) _mainMenuLayer->showButtons(false);
            // Removal comes last because it can release this object, after which no member may be
            // touched.
            removeFromParentAndCleanup(true);
        }),
        nullptr));
}
