/*
 * Builds the contents of the notification tooltips: a portrait panel for an enemy or a special,
 * and illustrated panels for the three tips and the hero hint. The create methods share one
 * template that allocates, runs the init and autoreleases, or returns null. The inits keep one
 * order: buildPanel with a layout and its texts, then pictures on _panel, then labels on the panel
 * or on those pictures, and finishBuild last. A failed buildPanel ends the init before anything is
 * attached. The caller adds the finished tooltip to the scene.
 */
#include "game/gui/BQNotificationTooltip.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"

#include <new>

using engine::RGBByteColor;
using engine::Size;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Alignments: horizontal 0 left, 1 centre; vertical 0 top, 1 centre.
constexpr int kLeft = 0;
constexpr int kCentre = 1;
constexpr int kTop = 0;
// The sizes handed to addPicture: the portrait of an enemy or special, the main pictures of the
// tips and the hero hint, and the small picture at the upper left of a tip.
const Size kPortrait(248.0f, 238.0f);
const Size kPicture(220.0f, 160.0f);
const Size kCorner(90.0f, 90.0f);

// The first field is the settings key, also passed to textsOf, so the panel and its texts come
// from the same entry. The enemy and the special share their numbers and title image, and differ
// in key, title text and the last flag.
const BQNotificationTooltipBase::Layout kEnemy{"tooltip_notification_enemy", 90, 90, 10, 20, false,
                                               "notification_title.png", "NEW_ENEMY", false};
const BQNotificationTooltipBase::Layout kSpecial{"tooltip_notification_special", 90, 90, 10, 20, false,
                                                 "notification_title.png", "SPECIAL_UNLOCKED", true};
// The three tips share the blue title image and the NEW_TIP text; the first differs from the other
// two in its fourth and fifth numbers, 2 and 300 against 10 and 285.
const BQNotificationTooltipBase::Layout kTip1{"tooltip_notification_tip_1", 65, 65, 2, 300, true,
                                              "notification_title_blue.png", "NEW_TIP", false};
const BQNotificationTooltipBase::Layout kTip2{"tooltip_notification_tip_2", 65, 65, 10, 285, true,
                                              "notification_title_blue.png", "NEW_TIP", false};
const BQNotificationTooltipBase::Layout kTip3{"tooltip_notification_tip_3", 65, 65, 10, 285, true,
                                              "notification_title_blue.png", "NEW_TIP", false};
const BQNotificationTooltipBase::Layout kHero{"tooltip_notification_hero", 65, 65, 5, 237, true,
                                              "notification_title_blue.png", "HINT", false};

// The "notification" map of the settings entry; empty ("ERROR: " logged) when either is missing.
ValueMap notificationOf(const ValueMap& table, const std::string& key)
{
    const Value& entry = BQUtils::getValue(table, key);
    // The type is checked before the entry is read as a map; an entry of another type takes the
    // null value and so ends in the same log as a missing one.
    const Value& notification =
        entry.getType() == Value::Type::MAP ? BQUtils::getValue(entry.asValueMap(), "notification") : Value::Null;
    if (notification.getType() == Value::Type::MAP) return notification.asValueMap();
    engine::log("ERROR: BQNotificationTooltip: no notification settings for %s", key.c_str());
    return ValueMap();
}

// Runs the given init on a new T and hands the result to the autorelease pool. Null means that the
// allocation or the init failed; the partly built object is deleted here, so callers need only
// test the pointer.
template <typename T, typename... Args>
T* createTooltip(bool (T::*init)(Args...), Args... args)
{
    T* tooltip = new (std::nothrow) T();
    if (tooltip == nullptr) return nullptr;
    if (!(tooltip->*init)(args...)) {
        delete tooltip;
        return nullptr;
    }
    tooltip->autorelease();
    return tooltip;
}

} // namespace

// --- The new enemy and the special ---

BQNotificationTooltip* BQNotificationTooltip::create(const std::string& enemyType)
{
    // The argument type is written out because deducing it from enemyType would give a plain
    // std::string, which does not match the reference in initWithKey.
    return createTooltip<BQNotificationTooltip, const std::string&>(&BQNotificationTooltip::initWithKey, enemyType);
}

// The unit's settings supply two things: the prefix from which textsOf finds the texts, and the
// portrait's image. Missing settings give an empty map and do not end the init by themselves; only
// buildPanel can.
bool BQNotificationTooltip::initWithKey(const std::string& enemyType)
{
    const ValueMap notification = notificationOf(BQGameSettings::getInstance()->unitsSettings, enemyType);
    const std::string prefix = BQUtils::getValue(notification, "tooltip_text").asString();
    if (!buildPanel(kEnemy, textsOf(kEnemy.settingsKey, prefix))) return false;
    // Attached to _panel, which is why it has to wait until buildPanel has succeeded.
    _portrait = addPicture(BQUtils::getValue(notification, "tooltip_image").asString(), Vec2(-257.0f, -10.0f), _panel,
                           false, kPortrait, false);
    finishBuild();
    return true;
}

BQNotificationTooltipSpecial* BQNotificationTooltipSpecial::create(const std::string& powerKey)
{
    return createTooltip<BQNotificationTooltipSpecial, const std::string&>(&BQNotificationTooltipSpecial::initWithKey,
                                                                           powerKey);
}

// Takes the same steps and the same portrait place as the enemy tooltip, but looks the key up in
// powerSettings and uses the special's layout.
bool BQNotificationTooltipSpecial::initWithKey(const std::string& powerKey)
{
    const ValueMap notification = notificationOf(BQGameSettings::getInstance()->powerSettings, powerKey);
    const std::string prefix = BQUtils::getValue(notification, "tooltip_text").asString();
    if (!buildPanel(kSpecial, textsOf(kSpecial.settingsKey, prefix))) return false;
    _portrait = addPicture(BQUtils::getValue(notification, "tooltip_image").asString(), Vec2(-257.0f, -10.0f), _panel,
                           false, kPortrait, false);
    finishBuild();
    return true;
}

// --- The tips ---

BQNotificationTooltipTip1* BQNotificationTooltipTip1::create()
{
    return createTooltip<BQNotificationTooltipTip1>(&BQNotificationTooltipTip1::init);
}

bool BQNotificationTooltipTip1::init()
{
    // A tip has no unit or power behind it, so the prefix is empty and the settings key alone
    // selects the texts.
    if (!buildPanel(kTip1, textsOf(kTip1.settingsKey, ""))) return false;
    const RGBByteColor orange(183, 63, 13);
    // The pictures come before the labels because two of them serve as parents below.
    _pictureB = addPicture("notification_newtip_01_b.png", Vec2(-163.0f, -18.0f), _panel, true, kPicture);
    _pictureC = addPicture("notification_newtip_01_c.png", Vec2(95.0f, -15.0f), _panel, true, kPicture);
    _pictureA = addPicture("notification_newtip_01_a_0001.png", Vec2(-193.0f, 145.0f), _panel, false, kCorner);
    // Placed in the space of _pictureB, so the comment keeps its place beside the drawing when the
    // picture moves or scales. The other two comments hang on _pictureC in the same way.
    addLabel("NOTIFICATION_TOOLTIP_TIP_1_COMMENT_1", 17, orange, Vec2(185.0f, 10.0f), _pictureB, Size(160.0f, 62.0f),
             Vec2(0.5f, 1.0f), kCentre, kCentre, true);
    addLabel("NOTIFICATION_TOOLTIP_TIP_1_COMMENT_2", 17, orange, Vec2(200.0f, 1.0f), _pictureC, Size(215.0f, 62.0f),
             Vec2(0.5f, 1.0f), kCentre, kCentre, true);
    addLabel("NOTIFICATION_TOOLTIP_TIP_1_COMMENT_3", 17, RGBByteColor(40, 125, 181), Vec2(154.0f, 160.0f), _pictureC,
             Size(161.0f, 24.0f), Vec2(0.5f, 0.5f), kCentre, kTop, true);
    finishBuild();
    return true;
}

BQNotificationTooltipTip2* BQNotificationTooltipTip2::create()
{
    return createTooltip<BQNotificationTooltipTip2>(&BQNotificationTooltipTip2::init);
}

// Unlike the other tooltips, this one reads its texts first and gives up on an empty map before a
// panel is built; create then returns null.
bool BQNotificationTooltipTip2::init()
{
    // Without its texts there is no tip to show: the button opens nothing (logged by textsOf).
    const ValueMap texts = textsOf(kTip2.settingsKey, "");
    if (texts.empty()) return false;
    if (!buildPanel(kTip2, texts)) return false;
    _picture1 = addPicture("notification_newtip_02_a_0001.png", Vec2(0.0f, -40.0f), _panel, true, kPicture);
    // The name plate and the comment shrink into their boxes whatever the language.
    if (engine::Label* name = addLabel("ENEMY_WARHAMMER_GUARD_NAME", 19, RGBByteColor(255, 255, 255),
                                       Vec2(83.0f, 63.0f), _picture1, Size(200.0f, 25.0f), Vec2(0.0f, 0.5f), kLeft,
                                       kCentre, true)) {
        // 158 of 255 leaves the white name about 62 percent opaque.
        name->setOpacity(158);
    }
    addLabel("NOTIFICATION_TOOLTIP_TIP_2_COMMENT_1", 13, RGBByteColor(212, 63, 0), Vec2(178.0f, 142.0f), _picture1,
             Size(160.0f, 40.0f), Vec2(0.5f, 0.0f), kCentre, kCentre, true);
    _picture2 = addPicture("notification_newtip_01_a_0002.png", Vec2(-193.0f, 145.0f), _panel, false, kCorner);
    _bottomLabel = addLabel("NOTIFICATION_TOOLTIP_TIP_2_BOTTOM", 19, RGBByteColor(90, 55, 38), Vec2(0.0f, -130.0f),
                            _panel, Size(490.0f, 54.0f), Vec2(0.5f, 1.0f), kCentre, kCentre, true);
    // Registered before finishBuild, and only when the label was made, so the list holds no null.
    if (_bottomLabel != nullptr) _poppedFaded.push_back(_bottomLabel);
    finishBuild();
    return true;
}

BQNotificationTooltipTip3* BQNotificationTooltipTip3::create()
{
    return createTooltip<BQNotificationTooltipTip3>(&BQNotificationTooltipTip3::init);
}

// Its body is filled by addBottomTip from a set of keys and image names; the three members are
// passed by reference and receive the nodes it makes.
bool BQNotificationTooltipTip3::init()
{
    if (!buildPanel(kTip3, textsOf(kTip3.settingsKey, ""))) return false;
    addBottomTip({"notification_newtip_02_a_0002.png", "notification_newtip_01_a_0003.png",
                  "ENEMY_SULFUR_ALCHEMIST_NAME", "NOTIFICATION_TOOLTIP_TIP_3_COMMENT_1",
                  "NOTIFICATION_TOOLTIP_TIP_3_BOTTOM"},
                 _picture1, _picture2, _bottomLabel);
    finishBuild();
    return true;
}

// Builds the main picture with its name and comment, the corner picture and the bottom text.
// buildPanel must have run, since three of these nodes hang on _panel. The results are written to
// the caller's pointers; finishBuild is left to the caller.
void BQNotificationTooltipBase::addBottomTip(const BottomTip& tip, engine::Sprite*& picture1, engine::Sprite*& picture2,
                                             engine::Label*& bottomLabel)
{
    picture1 = addPicture(tip.picture1, Vec2(0.0f, -40.0f), _panel, true, kPicture);
    // The arrangement resembles tip 2, but the name's box is 40 high instead of 25 and is placed
    // at y 35 instead of 63, with the text at its top. Change one tip without assuming that the
    // other follows.
    if (engine::Label* name = addLabel(tip.nameKey, 19, RGBByteColor(255, 255, 255), Vec2(83.0f, 35.0f), picture1,
                                       Size(200.0f, 40.0f), Vec2(0.0f, 0.0f), kLeft, kTop, false)) {
        name->setOpacity(158);
    }
    addLabel(tip.commentKey, 13, RGBByteColor(212, 63, 0), Vec2(215.0f, 137.0f), picture1, Size(160.0f, 40.0f),
             Vec2(0.5f, 0.0f), kCentre, kCentre, true);
    picture2 = addPicture(tip.picture2, Vec2(-193.0f, 145.0f), _panel, false, kCorner);
    bottomLabel = addLabel(tip.bottomKey, 19, RGBByteColor(90, 55, 38), Vec2(0.0f, -130.0f), _panel,
                           Size(490.0f, 54.0f), Vec2(0.5f, 1.0f), kCentre, kCentre, true);
    // The bottom text can be missing, so it is tested before it joins the list that tip 2 also
    // uses.
    if (bottomLabel != nullptr) _poppedFaded.push_back(bottomLabel);
}

// --- The hero hint ---

BQNotificationTooltipHero* BQNotificationTooltipHero::create()
{
    return createTooltip<BQNotificationTooltipHero>(&BQNotificationTooltipHero::init);
}

namespace {

// One speech bubble of the hint: the key of its text, its place in the space of _pictureA, and the
// point handed over for its arrow.
struct HeroBubble {
    const char* key;
    Vec2 position;
    Vec2 arrowTarget;
};
// One table for both prepareFonts and init: a bubble added here gets its font prepared and is
// shown without a change to either loop.
const HeroBubble kHeroBubbles[] = {{"NOTIFICATION_HERO_TOOLTIP_1", Vec2(147.0f, 180.0f), Vec2(175.0f, -50.0f)},
                                   {"NOTIFICATION_HERO_TOOLTIP_2", Vec2(256.0f, 25.0f), Vec2(235.0f, 100.0f)}};
const char* const kHeroBubbleFont = "Comic_Book.ttf";
constexpr int kHeroBubbleSize = 18;
const char* const kHeroComment = "NOTIFICATION_TOOLTIP_HERO_COMMENT";
constexpr int kHeroCommentSize = 18;

} // namespace

// Collects the fonts for the texts that init will show: the panel's, the bubbles' and the
// comment's. It has to name the same keys, fonts and sizes as init, which is why both use the
// constants above; a text added to init alone would not be prepared here.
void BQNotificationTooltipHero::prepareFonts(BQLevelFonts& fonts)
{
    preparePanelFonts(kHero, textsOf(kHero.settingsKey, ""), fonts);
    for (const HeroBubble& bubble : kHeroBubbles) {
        BQUITooltip::prepareFonts(bubble.key, kHeroBubbleFont, kHeroBubbleSize, fonts);
    }
    prepareLabelFont(kHeroComment, kHeroCommentSize, fonts);
}

bool BQNotificationTooltipHero::init()
{
    if (!buildPanel(kHero, textsOf(kHero.settingsKey, ""))) return false;
    _pictureB = addPicture("notification_hero_01_b.png", Vec2(-200.0f, 30.0f), _panel, false, kPicture);
    // Made before the loop, because the bubbles become its children and move with it.
    _pictureA = addPicture("notification_hero_01_a.png", Vec2(88.0f, -15.0f), _panel, true, kPicture);
    for (const HeroBubble& bubble : kHeroBubbles) {
        BQUITooltip* tooltip = BQUITooltip::create(bubble.position, "notification_tooltip", Size(250.0f, 0.0f),
                                                   Vec2(0.5f, 0.5f), bubble.key, kHeroBubbleFont, kHeroBubbleSize,
                                                   5.0f, 5.0f, RGBByteColor(67, 41, 28), 1, bubble.arrowTarget, 0);
        // A bubble that cannot be made is left out; the rest of the hint is still built.
        if (tooltip == nullptr) continue;
        // Lets the bubble pass its opacity on to its own children, so its parts fade together.
        tooltip->setCascadeOpacityEnabled(true);
        _pictureA->addChild(tooltip);
    }
    _comment = addLabel(kHeroComment, kHeroCommentSize, RGBByteColor(154, 12, 12), Vec2(-197.0f, -45.0f), _panel,
                        Size(185.0f, 82.0f), Vec2(0.5f, 1.0f), kCentre, kTop, false);
    // The comment goes into _faded, while the bottom texts of tips 2 and 3 go into _poppedFaded.
    // As there, it is added before finishBuild and only when it exists.
    if (_comment != nullptr) _faded.push_back(_comment);
    finishBuild();
    return true;
}
