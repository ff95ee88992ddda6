/*
 * Shows the name and description of one passive skill in a balloon and tells listeners that it
 * did.
 */
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQUITooltip.h"
#include "game/rooms/BQUIHelp.h"

#include <new>

namespace {

const engine::Vec2 kBalloonPosition(102.0f, 100.0f);
constexpr float kBalloonWidth = 210.0f;
constexpr int kBalloonZ = 3;

} // namespace

BQUIMapInfoItemHeroRoomPassiveSkill* BQUIMapInfoItemHeroRoomPassiveSkill::create()
{
    auto* item = new (std::nothrow) BQUIMapInfoItemHeroRoomPassiveSkill();
    if (item == nullptr) return nullptr;
    if (!item->init()) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

void BQUIMapInfoItemHeroRoomPassiveSkill::showInfo(bool withoutIntro)
{
    const engine::ValueMap texts = BQUtils::getValue(getConfiguration(), "texts").asValueMap();
    const std::string description = BQLocalization::translate(BQUtils::getValue(texts, "description").asString());
    const std::string name = BQLocalization::translate(BQUtils::getValue(texts, "name").asString());
    // The balloon is placed in the parent's space, the same space getPosition gives the item's own
    // position in, so the balloon must become a child of the parent and not of the item.
    BQUITooltip* balloon =
        BQUIHelp::createBalloon(kBalloonPosition, kBalloonWidth, engine::Vec2(0.5f, 0.0f), description, name,
                                getPosition(), withoutIntro ? BQUITooltip::kIntroNone : BQUITooltip::kIntroPop);
    // Without a parent there is nowhere to attach the balloon: nothing is stored and no event is
    // sent.
    if (balloon == nullptr || getParent() == nullptr) {
        engine::log("ERROR: BQUIMapInfoItemHeroRoomPassiveSkill: no balloon");
        return;
    }
    setBalloon(balloon);
    getParent()->addChild(balloon, kBalloonZ);
    // Sent last, when the balloon is already stored and attached, so a listener finds it in place.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_hero_passive_skill_selected");
}
