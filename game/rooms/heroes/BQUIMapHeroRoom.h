// BQUIMapHeroRoom: the map's hero room: the list of heroes, the shown hero's portrait, texts, level, stats and
// passive skills, the select button that takes a hero into battle, and the skill icons that buy skill levels.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/map/BQUIMapMenu.h"
#include "game/rooms/heroes/BQUIMapHeroRoomSkillItem.h"
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"

#include <string>

class BQUIMapHeroRoomScrollPortrait;
class BQUIProgressBar;

namespace engine {
class Label;
class ProgressTimer;
namespace ui {
class Button;
class ListView;
class Widget;
}
}

class BQUIMapHeroRoom : public BQUIMapMenu {
public:
    static constexpr int kMaxHeroLevel = 10;

    // Null when the room cannot be made.
    static BQUIMapHeroRoom* create();
    bool init() override;

    // Closes balloons and the skill tooltip; the hero texts come back unless the room is closing.
    void onCoverTouch() override;
    // "bq_menu_hide", the save written, the map's flags and hero badge cleared, then the room leaves with its
    // backdrop.
    void hide() override;

    // Makes the portrait's hero the shown one and refreshes the panels.
    void showHero(BQUIMapHeroRoomScrollPortrait* portrait, bool animated);
    void refreshHeroInfo();
    void refreshSelectButton();
    void showSelectState();
    void refreshResetButton();
    void setSkillPoints(int points);
    // Deselects the selected skill item; with an item, selects it and shows its tooltip.
    void selectSkillItem(BQUIMapHeroRoomSkillItem* item);
    // Buys the next level of the selected skill item.
    void buySkillLevel();
    void resetSkills();
    void dimHeroTexts();
    void restoreHeroTexts();
    // The shown hero's learned levels cost points.
    bool hasSpentSkillPoints() const;
    // The shown hero's index; -1 before one is shown.
    int getShownHero() const;

    // "HERO_LOCKED" with the unlocking level's number in place of its first "%i" or "%d"; levels above 22
    // count three less.
    static std::string lockedTitle(const std::string& format, int unlockLevel);
    // 0 to 100: full at the highest level and when the level's thresholds are equal.
    static float xpPercent(int level, int xp, int low, int high);

    engine::ui::ListView* getHeroList() const { return _heroList; }
    BQUIMapHeroRoomScrollPortrait* getCurrentPortrait() const { return _currentPortrait; }
    const engine::Vector<BQUIMapHeroRoomSkillItem*>& getSkillItems() const { return _skillItems; }
    BQUIMapHeroRoomSkillItem* getSelectedSkillItem() const { return _selectedSkillItem; }
    engine::Node* getSkillTooltip() const { return _skillTooltip; }
    const engine::Vector<BQUIMapInfoItemHeroRoomPassiveSkill*>& getPassiveItems() const { return _passiveItems; }
    engine::ui::Button* getDoneButton() const { return _doneButton; }
    engine::ui::Button* getResetButton() const { return _resetButton; }
    engine::ui::Button* getSelectButton() const { return _selectButton; }
    engine::Sprite* getBigPortrait() const { return _bigPortrait; }
    engine::Label* getNameLabel() const { return _nameLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    engine::Label* getClassLabel() const { return _classLabel; }
    engine::Label* getLevelLabel() const { return _levelLabel; }
    engine::Label* getSkillPointsLabel() const { return _skillPointsLabel; }
    engine::ProgressTimer* getXpBar() const { return _xpBar; }
    BQUIProgressBar* getStatBar(int index) const { return index >= 0 && index < 4 ? _statBars[index] : nullptr; }
    engine::Sprite* getDamageIcon() const { return _damageIcon; }
    engine::Sprite* getPassiveFrame() const { return _passiveFrame; }
    float getTitleScale() const { return _titleScale; }

protected:
    BQUIMapHeroRoom() = default;

private:
    float computeTitleScale() const;
    void createButtons();
    void createSkillPanel();
    void createStatsPanel();
    void createHeroList();
    engine::ui::Widget* createListEndPiece();
    void playIntro();
    void playExit();
    void onHideFinished();
    void onSelectTouch(engine::Ref* sender, int type);
    void refreshPassiveItems(const engine::ValueVector& passiveSkills);
    void flash(float opacity, float seconds);
    void setSelectTitle(const std::string& text, const engine::RGBByteColor& colour,
                        const engine::RGBAByteColor& outline, int outlineWidth, float fontSize);

    engine::ValueMap _heroSettings;
    BQUIMapHeroRoomScrollPortrait* _currentPortrait = nullptr;
    float _titleScale = 1.0f;
    engine::Node* _skillsContainer = nullptr;
    engine::Vector<BQUIMapHeroRoomSkillItem*> _skillItems;
    BQUIMapHeroRoomSkillItem* _selectedSkillItem = nullptr;
    engine::Node* _skillTooltip = nullptr;
    engine::Vector<BQUIMapInfoItemHeroRoomPassiveSkill*> _passiveItems;

    engine::ui::Button* _doneButton = nullptr;
    engine::ui::Button* _resetButton = nullptr;
    engine::ui::Button* _selectButton = nullptr;
    engine::ui::ListView* _heroList = nullptr;
    engine::Node* _heroListBackground = nullptr;
    engine::Sprite* _bigPortrait = nullptr;
    engine::Sprite* _flashRect = nullptr;
    engine::Node* _infoWindow = nullptr;
    engine::Label* _nameLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    engine::Sprite* _skillPointsBadge = nullptr;
    engine::Label* _skillPointsLabel = nullptr;
    engine::Node* _statsContainer = nullptr;
    engine::Sprite* _passiveFrame = nullptr;
    engine::Sprite* _levelContainer = nullptr;
    engine::Label* _classLabel = nullptr;
    engine::Label* _levelLabel = nullptr;
    engine::ProgressTimer* _xpBar = nullptr;
    BQUIProgressBar* _statBars[4] = {nullptr, nullptr, nullptr, nullptr};
    engine::Sprite* _statIcons[4] = {nullptr, nullptr, nullptr, nullptr};
    engine::Sprite* _damageIcon = nullptr;
};
