// The tower room's info icons: a skill of the shown tower, whose balloon dims the tower's texts, and a special
// attribute, whose balloon sits beside its icon.
#pragma once

#include "game/rooms/BQUIMapInfoItem.h"

class BQUIMapInfoItemTowerRoomSkillItem : public BQUIMapInfoItem {
public:
    static BQUIMapInfoItemTowerRoomSkillItem* create();
    void showInfo(bool withoutIntro) override;

protected:
    BQUIMapInfoItemTowerRoomSkillItem() = default;
};

class BQUIMapInfoItemTowerRoomSpecialItem : public BQUIMapInfoItem {
public:
    static BQUIMapInfoItemTowerRoomSpecialItem* create();
    void showInfo(bool withoutIntro) override;

protected:
    BQUIMapInfoItemTowerRoomSpecialItem() = default;
};
