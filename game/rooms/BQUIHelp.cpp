/*
 * Shows a room's help as a dimming cover plus a set of balloons picked by room type from a fixed
 * table. create validates the type and runs init, which places the cover, schedules buildTooltips
 * after a short delay and listens for "bq_menu_hide". A tap on the cover and that event both end
 * in hide, which closes the balloons, fades the cover and removes the help. The _busy flag orders
 * these steps: it starts true, buildTooltips clears it, and hide sets it again, so closing works
 * once and not before the balloons exist.
 */
#include "game/rooms/BQUIHelp.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/map/BQMapScene.h"
#include "game/map/SWCoverLayer.h"

#include <new>

namespace {

using engine::Vec2;

constexpr int kCoverOpacity = 90;
constexpr int kCoverZ = 5;
constexpr float kBuildDelay = 0.3f;
constexpr float kCloseSeconds = 0.3f;
constexpr float kTextMargin = 13.0f;
constexpr int kFontSize = 16;
constexpr int kAlignLeft = 0;
const char* const kBalloonStyle = "towerselect_powers_text_container";
const engine::RGBByteColor kBodyColour(67, 61, 56);
const engine::RGBByteColor kTitleColour(79, 73, 162);

// One balloon of one room's help. body and title are localization keys, translated when the
// balloon is built; an empty title key means a balloon without a title. position and target are in
// the help's own 1024 by 768 space.
struct TooltipRow {
    bqUIHelpType type;
    const char* body;
    const char* title;
    Vec2 position;
    float width;
    Vec2 anchor;
    Vec2 target;
};

// Rows are matched by type, so a room's balloons are added in table order: type 0 has four rows,
// type 1 four, type 2 two and type 3 three.
const TooltipRow kRows[] = {
    {0, "UI_HELP_TOWER_ROOM_POWERS", "UI_HELP_TOWER_ROOM_POWERS_TITLE", Vec2(815, 316), 320, Vec2(0.5f, 0.0f),
     Vec2(710, 300)},
    {0, "UI_HELP_TOWER_ROOM_TOWERS", "", Vec2(180, 545), 240, Vec2(0.5f, 1.0f), Vec2(100, 545)},
    {0, "UI_HELP_TOWER_ROOM_SLOTS", "", Vec2(185, 190), 250, Vec2(0.5f, 1.0f), Vec2(185, 200)},
    {0, "UI_HELP_TOWER_ROOM_EQUIPP", "", Vec2(485, 225), 230, Vec2(0.5f, 0.0f), Vec2(485, 220)},
    {1, "UI_HELP_HERO_ROOM_SKILLS", "UI_HELP_HERO_ROOM_SKILLS_TITLE", Vec2(790, 325), 363, Vec2(0.5f, 0.0f),
     Vec2(670, 300)},
    {1, "UI_HELP_HERO_ROOM_SLOTS", "UI_HELP_HERO_ROOM_SLOTS_TITLE", Vec2(560, 515), 260, Vec2(0.5f, 0.5f),
     Vec2(700, 515)},
    {1, "UI_HELP_HERO_ROOM_SCROLL", "", Vec2(180, 545), 220, Vec2(0.5f, 1.0f), Vec2(100, 540)},
    {1, "UI_HELP_HERO_ROOM_SELECT", "", Vec2(400, 220), 230, Vec2(0.5f, 0.0f), Vec2(400, 220)},
    {2, "UI_HELP_UPGRADES_ROOM_SOULS", "UI_HELP_UPGRADES_ROOM_SOULS_TITLE", Vec2(165, 235), 260, Vec2(0.5f, 0.5f),
     Vec2(120, 180)},
    {2, "UI_HELP_UPGRADES_ROOM_ITEMS", "", Vec2(631, 305), 220, Vec2(0.5f, 0.0f), Vec2(631, 290)},
    {3, "UI_HELP_SPECIAL_WEAPONS_ROOM_ITEM", "UI_HELP_SPECIAL_WEAPONS_ROOM_ITEM_TITLE", Vec2(482, 360), 350,
     Vec2(0.5f, 1.0f), Vec2(482, 100)},
    {3, "UI_HELP_SPECIAL_WEAPONS_ROOM_EQUIPP", "", Vec2(175, 195), 270, Vec2(0.5f, 1.0f), Vec2(173, 200)},
    {3, "UI_HELP_SPECIAL_WEAPONS_ROOM_SCROLL", "", Vec2(255, 545), 270, Vec2(0.5f, 1.0f), Vec2(255, 550)},
};

// The tower-room help's balloons sit above the others' (z 4 against 3).
int tooltipZOf(bqUIHelpType type)
{
    return type == 0 ? 4 : 3;
}

// The range must agree with the types in kRows: a new room needs its rows there and a wider bound
// here.
bool isKnownType(bqUIHelpType type)
{
    return type >= 0 && type <= 3;
}

} // namespace

// Until autorelease the object belongs to this function, so a failed init deletes it directly.
// Afterwards the caller has to add it to a parent or retain it to keep it.
BQUIHelp* BQUIHelp::create(bqUIHelpType type)
{
    if (!isKnownType(type)) {
        engine::log("ERROR: BQUIHelp: no help of type %d", type);
        return nullptr;
    }
    auto* help = new (std::nothrow) BQUIHelp();
    if (help == nullptr) return nullptr;
    if (!help->init(type)) {
        delete help;
        return nullptr;
    }
    help->autorelease();
    return help;
}

bool BQUIHelp::init(bqUIHelpType type)
{
    // This goes straight to Sprite's init, so an init of BQUIMapMenu's own is not run.
    if (!engine::Sprite::init()) return false;
    // The size is the design area that the table's coordinates are laid out in, whatever the
    // window measures; the scale set below then applies to all balloons together.
    setContentSize(engine::Size(1024.0f, 768.0f));
    _type = type;
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    setPosition(Vec2(window.width / 2.0f, window.height / 2.0f));
    _helpCover = SWCoverLayer::create(this);
    if (_helpCover != nullptr) {
        _helpCover->setOpacity(kCoverOpacity);
        if (BQMapScene* map = BQMapScene::getRunning()) {
            // The cover becomes a child of the map's interface layer, not of the help, so removing
            // the help does not take it away; hide has to remove it separately.
            map->addChildToUILayer(_helpCover, kCoverZ);
        } else {
            engine::log("ERROR: BQUIHelp: no map for the cover");
            // With no layer to hold the cover, the pointer is dropped so that hide does not run an
            // action on it later.
            _helpCover = nullptr;
        }
    }
    // The delay runs as an action of the help itself, which ties the call and its captured pointer
    // to this node.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kBuildDelay),
                                                     engine::CallFunc::create([this] { buildTooltips(); })));
    setScale(BQUtils::getWideScreenScale());
    auto* listener = engine::EventListenerCustom::create("bq_menu_hide", [this](engine::EventCustom*) { hide(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Expects text that is already translated. An empty title selects the tooltip overload that takes
// no title text, font or colour.
BQUITooltip* BQUIHelp::createBalloon(const Vec2& position, float width, const Vec2& anchor, const std::string& bodyText,
                                     const std::string& titleText, const Vec2& target, int introStyle)
{
    // The tooltip takes the font through the language's choice itself.
    const std::string font = "Comic_Book.ttf";
    const engine::Size size(width, 0.0f);
    if (titleText.empty()) {
        return BQUITooltip::create(position, kBalloonStyle, size, anchor, bodyText, font, kFontSize, kTextMargin,
                                   kTextMargin, kBodyColour, kAlignLeft, target, introStyle);
    }
    return BQUITooltip::create(position, kBalloonStyle, size, anchor, bodyText, font, kFontSize, kTextMargin,
                               kTextMargin, 0.0f, kBodyColour, kAlignLeft, titleText, font, kFontSize, kTitleColour,
                               kAlignLeft, target, introStyle);
}

void BQUIHelp::buildTooltips()
{
    // From here on hide works. A tap or "bq_menu_hide" during the 0.3 seconds before this is
    // dropped, not remembered.
    _busy = false;
    for (const TooltipRow& row : kRows) {
        if (row.type != _type) continue;
        // An empty key is not sent to the translation; it becomes an empty string, which
        // createBalloon takes as no title.
        const std::string title = row.title[0] != '\0' ? BQLocalization::translate(row.title) : std::string();
        BQUITooltip* tooltip = createBalloon(row.position, row.width, row.anchor, BQLocalization::translate(row.body),
                                             title, row.target, BQUITooltip::kIntroPop);
        // A balloon that fails is logged and skipped, and the room's remaining rows are still
        // built.
        if (tooltip == nullptr) {
            engine::log("ERROR: BQUIHelp: balloon %s could not be made", row.body);
            continue;
        }
        addChild(tooltip, tooltipZOf(_type));
    }
}

void BQUIHelp::onCoverTouch()
{
    hide();
}

void BQUIHelp::hide()
{
    // A tap followed by the menu event within the closing time would otherwise post the room
    // events twice and start a second removal.
    if (_busy) return;
    _busy = true;
    for (engine::Node* child : getChildren()) {
        if (auto* tooltip = dynamic_cast<BQUITooltip*>(child)) tooltip->hide(true);
    }
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // The tower and hero rooms are told at the start of the closing, not after it; types 2 and 3
    // post nothing.
    if (_type == 0) dispatcher->dispatchCustomEvent("on_tower_room_show_text");
    if (_type == 1) dispatcher->dispatchCustomEvent("on_hero_passive_skill_selected");
    if (_helpCover != nullptr) {
        _helpCover->runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kCloseSeconds),
                                                                     engine::RemoveSelf::create()));
        // The fading cover removes itself, so the pointer is cleared now rather than left to
        // outlive it.
        _helpCover = nullptr;
    }
    // The balloons are children of the help, so it stays for the same 0.3 seconds as the cover's
    // fade before it goes and takes them with it.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kCloseSeconds),
                                                     engine::RemoveSelf::create()));
}
