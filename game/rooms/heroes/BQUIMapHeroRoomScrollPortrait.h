// BQUIMapHeroRoomScrollPortrait: one hero of the hero room's list: the small portrait with its marks (shown,
// selected, locked, new); a tap shows the hero, a drag of the list only gives press feedback.
#pragma once

#include "engine/foundation/Value.h"
#include "game/rooms/BQUIMapRoomScrollPortrait.h"

#include <string>

class BQUIMapHeroRoom;

namespace engine {
class Sprite;
}

class BQUIMapHeroRoomScrollPortrait : public BQUIMapRoomScrollPortrait {
public:
    // Null when the portrait cannot be made.
    static BQUIMapHeroRoomScrollPortrait* create(int heroIndex, BQUIMapHeroRoom* room);
    virtual bool initWithHero(int heroIndex, BQUIMapHeroRoom* room);
    virtual const std::string& getLargePortraitFrame() const { return _largePortraitFrame; }
    virtual void setLargePortraitFrame(const std::string& frame) { _largePortraitFrame = frame; }
    virtual const std::string& getSound() const { return _sound; }
    virtual void setSound(const std::string& sound) { _sound = sound; }

    // Makes this hero the room's shown hero.
    void show(bool animated);
    // Gives the room's skill items this hero's skills, then its points and Reset button.
    void refreshSkills();
    void setSelectedMarkVisible(bool visible);
    void hideHighlight();

    int getHeroIndex() const { return _heroIndex; }
    engine::Sprite* getSmallPortrait() const { return _smallPortrait; }
    engine::Sprite* getHighlight() const { return _highlight; }
    engine::Sprite* getSelectedMark() const { return _selectedMark; }
    engine::Sprite* getNewBadge() const { return _newBadge; }
    engine::Sprite* getLock() const { return _lock; }

protected:
    BQUIMapHeroRoomScrollPortrait() = default;
    engine::Sprite* getTouchPicture() const override { return _smallPortrait; }
    engine::Node* getPressFrame() const override;
    engine::ui::ListView* getScrollList() const override;
    bool isRoomClosing() const override;
    // Shows the hero and clears its "new" badge.
    void onTap() override;

private:
    using engine::ui::Layout::init;

    int _heroIndex = -1;
    engine::ValueMap _config;
    BQUIMapHeroRoom* _room = nullptr;
    engine::Sprite* _smallPortrait = nullptr;
    std::string _largePortraitFrame;
    std::string _sound;
    engine::Sprite* _highlight = nullptr;
    engine::Sprite* _selectedMark = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Sprite* _newBadge = nullptr;
    engine::Sprite* _lock = nullptr;
};
