// BQUIMapAchievementsRoomScrollIcon: one achievement in the achievements room: in progress (grey icon, bar and
// count), claimable (its award to tap for, pulsing) or collected.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/ui/Button.h"

class BQUIMapAchievementsRoom;
class BQUIProgressBar;

namespace engine {
class Label;
class Sprite;
}

class BQUIMapAchievementsRoomScrollIcon : public engine::ui::Button {
public:
    // Null when the entry cannot be made.
    static BQUIMapAchievementsRoomScrollIcon* create(const engine::ValueMap& definition, BQUIMapAchievementsRoom* room);
    using engine::ui::Button::init;
    virtual bool init(const engine::ValueMap& definition, BQUIMapAchievementsRoom* room);
    virtual bool isClaimable() const { return _claimable; }
    virtual void setClaimable(bool claimable) { _claimable = claimable; }

    // The look of the store's state: in progress, claimable or collected.
    void setupState();
    // The collected look with the flash, the effect and the sound.
    void playClaimEffect();
    // Claims the award of an earned, uncollected achievement when the touch ends.
    void onTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type);

    int getAchievementIndex() const { return _achievementIndex; }
    engine::Sprite* getIcon() const { return _icon; }
    engine::Sprite* getFlash() const { return _flash; }
    BQUIProgressBar* getProgressBar() const { return _progressBar; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    engine::Label* getProgressLabel() const { return _progressLabel; }
    engine::Label* getClaimLabel() const { return _claimLabel; }
    engine::Label* getBigAwardLabel() const { return _bigAwardLabel; }
    engine::Label* getAwardLabel() const { return _awardLabel; }

protected:
    BQUIMapAchievementsRoomScrollIcon() = default;

private:
    int _achievementIndex = -1;
    engine::ValueMap _definition;
    BQUIMapAchievementsRoom* _room = nullptr;
    engine::Sprite* _icon = nullptr;
    engine::Sprite* _flash = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    engine::Label* _progressLabel = nullptr;
    engine::Label* _claimLabel = nullptr;
    engine::Label* _bigAwardLabel = nullptr;
    engine::Label* _awardLabel = nullptr;
    BQUIProgressBar* _progressBar = nullptr;
    bool _claimable = false;
};
