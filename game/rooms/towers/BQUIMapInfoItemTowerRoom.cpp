/*
 * Fills the balloons of the tower room's two kinds of info icon from each icon's configuration.
 * showInfo() translates the configured text keys, builds the balloon, records it with setBalloon()
 * and adds it to the icon's parent, so the icon must already be in the tree. The skill kind also
 * announces itself with an event.
 */
#include "game/rooms/towers/BQUIMapInfoItemTowerRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"

#include <new>

using engine::Vec2;

namespace {

const char* const kStyle = "towerselect_powers_text_container";
const char* const kFont = "Comic_Book.ttf";
// Skill balloons share this one place whichever icon opens them, while a special's balloon follows
// its icon: an icon at (100, 50) puts it at (140, 50).
const Vec2 kSkillBalloon(816.0f, 315.0f);
const Vec2 kSpecialOffset(40.0f, 0.0f);
constexpr int kBalloonZ = 3;
constexpr int kAlignLeft = 0;

// The constructors are protected, so each create() calls new itself and hands the result over
// here, null included. A failed init() deletes the item.
template <typename Item>
Item* make(Item* item)
{
    if (item == nullptr) return nullptr;
    if (!item->init()) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

} // namespace

BQUIMapInfoItemTowerRoomSkillItem* BQUIMapInfoItemTowerRoomSkillItem::create()
{
    return make(new (std::nothrow) BQUIMapInfoItemTowerRoomSkillItem());
}

void BQUIMapInfoItemTowerRoomSkillItem::showInfo(bool withoutIntro)
{
    const engine::ValueMap& configuration = getConfiguration();
    const std::string description =
        BQLocalization::translate(BQUtils::getValue(configuration, "text_description").asString());
    const std::string name = BQLocalization::translate(BQUtils::getValue(configuration, "text_name").asString());
    BQUITooltip* balloon = BQUITooltip::create(
        kSkillBalloon, kStyle, engine::Size(260.0f, 0.0f), Vec2(0.5f, 0.0f), description, kFont, 16, 13.0f, 13.0f,
        0.0f, engine::RGBByteColor(67, 61, 56), kAlignLeft, name, kFont, 16, engine::RGBByteColor(79, 73, 162),
        kAlignLeft, getPosition(), withoutIntro ? BQUITooltip::kIntroNone : BQUITooltip::kIntroPop);
    // Leaving before setBalloon() means the icon records no balloon that isn't on screen, and no
    // event goes out.
    if (balloon == nullptr || getParent() == nullptr) {
        engine::log("ERROR: BQUIMapInfoItemTowerRoomSkillItem: no balloon");
        return;
    }
    setBalloon(balloon);
    getParent()->addChild(balloon, kBalloonZ);
    // Sent last, so listeners find the balloon recorded and in the tree.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_tower_skill_selected");
}

BQUIMapInfoItemTowerRoomSpecialItem* BQUIMapInfoItemTowerRoomSpecialItem::create()
{
    return make(new (std::nothrow) BQUIMapInfoItemTowerRoomSpecialItem());
}

void BQUIMapInfoItemTowerRoomSpecialItem::showInfo(bool withoutIntro)
{
    const std::string text = BQLocalization::translate(BQUtils::getValue(getConfiguration(), "text").asString());
    // Anchored at the middle of its left edge, so it grows to the right of the icon.
    BQUITooltip* balloon = BQUITooltip::create(
        getPosition() + kSpecialOffset, kStyle, engine::Size(140.0f, 0.0f), Vec2(0.0f, 0.5f), text, kFont, 15, 8.0f,
        8.0f, engine::RGBByteColor(79, 73, 162), kAlignLeft, getPosition(),
        withoutIntro ? BQUITooltip::kIntroNone : BQUITooltip::kIntroPop);
    if (balloon == nullptr || getParent() == nullptr) {
        engine::log("ERROR: BQUIMapInfoItemTowerRoomSpecialItem: no balloon");
        return;
    }
    setBalloon(balloon);
    getParent()->addChild(balloon, kBalloonZ);
}
