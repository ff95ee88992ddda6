// BQUIMapInfoItemHeroRoomPassiveSkill: the hero room's icon of one passive skill; its balloon gives the
// skill's name and description.
#pragma once

#include "game/rooms/BQUIMapInfoItem.h"

class BQUIMapInfoItemHeroRoomPassiveSkill : public BQUIMapInfoItem {
public:
    // Null when the item cannot be made.
    static BQUIMapInfoItemHeroRoomPassiveSkill* create();

    // The balloon at (102, 100) of the parent, pointing at the item; posts "on_hero_passive_skill_selected".
    void showInfo(bool withoutIntro) override;

protected:
    BQUIMapInfoItemHeroRoomPassiveSkill() = default;
};
