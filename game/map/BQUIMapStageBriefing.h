// BQUIMapStageBriefing: the popup a level's flag opens on the map: the level's picture, name and description,
// its stars and challenge marks, the game-mode and difficulty choices, and the play button, the only road from
// the map into a level.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/scene/Sprite.h"

#include <string>

class BQUIMapStageBriefingModeButton;
class SWCoverLayer;

namespace engine {
class Label;
namespace ui {
class Button;
class Scale9Sprite;
}
}

class BQUIMapStageBriefing : public engine::Sprite {
public:
    // Null when the popup cannot be made.
    static BQUIMapStageBriefing* create(int level);
    ~BQUIMapStageBriefing() override;

    virtual bool initWithLevel(int level);
    // Posts "bq_briefing_hide", gives the map its interface back, and leaves in campaign mode.
    void hide();
    // Mode 0 campaign, 1 heroic, 2 iron.
    void selectMode(int mode);
    // Exactly the section of the game mode in use shows.
    void refreshModeSection();

    // What depends on the level's number.
    static std::string getBackgroundCode(int level);
    static std::string getPictureNumber(int level);
    static engine::RGBByteColor getTitleColor(int level);
    static engine::RGBAByteColor getTitleOutlineColor(int level);
    static engine::RGBByteColor getTitleShadeColor(int level);
    static engine::RGBByteColor getSectionTitleColor(int level);
    // The "towers" of the "rules" in the level's iron file; empty when the file, "rules" or "towers" is missing.
    static std::vector<std::string> getIronTowers(int level);
    // A challenge's "rules" from the level's file of the game mode in use, put in force as the level starts: the
    // towers it imposes (the player's own choice kept aside) and the highest tower level. Nothing in the campaign
    // mode, or while rules are in force already.
    static void applyModeRules(int level);

    int getLevel() const { return _level; }
    engine::ui::Scale9Sprite* getFrame() const { return _frame; }
    SWCoverLayer* getCover() const { return _cover; }
    engine::ui::Button* getPlayButton() const { return _playButton; }
    engine::ui::Button* getCloseButton() const { return _closeButton; }
    engine::ui::Button* getDifficultyButton() const { return _difficultyButton; }
    engine::Sprite* getStageModeBase() const { return _stageModeBase; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getDescriptionLabel() const { return _descriptionLabel; }
    BQUIMapStageBriefingModeButton* getModeButton(int mode) const;
    engine::Node* getSection(int mode) const;
    engine::Node* getBackgroundPicture() const { return _backgroundPicture; }
    engine::Sprite* getLevelPicture() const { return _levelPicture; }
    // The star slots left to right, each with its earned star as a child when earned.
    const std::vector<engine::Sprite*>& getStarSlots() const { return _starSlots; }
    engine::Sprite* getHeroicMark() const { return _heroicMark; }
    engine::Sprite* getIronMark() const { return _ironMark; }
    const std::vector<engine::Sprite*>& getIronTowerIcons() const { return _ironTowerIcons; }
    bool isPlaying() const { return _playing; }
    bool isClosing() const { return _closing; }

protected:
    BQUIMapStageBriefing() = default;

private:
    using engine::Sprite::init;
    void buildFrame();
    void buildContent();
    void createTitle();
    void createCampaignSection();
    void createHeroicSection();
    // A challenge's section: its rules' icons and texts (the iron one with the towers' heading).
    engine::Node* createChallengeSection(int mode, const std::string& titleKey, int titleSize,
                                         const std::string& wavesKey);
    void createIronSection();
    void addEarnedStar(engine::Sprite* slot);
    void playIntro();
    void showModeNotifications();
    void startLevel();
    engine::Label* addLabel(engine::Node* parent, const std::string& key, const std::string& font, int size,
                            const engine::RGBByteColor& color, const engine::Vec2& position,
                            const engine::Vec2& anchor);
    void onCloseButton();
    void onPlayButton();
    void onDifficultyButton();

    int _level = 0;
    engine::ui::Scale9Sprite* _frame = nullptr;
    SWCoverLayer* _cover = nullptr;
    engine::ui::Button* _playButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    engine::ui::Button* _difficultyButton = nullptr;
    engine::ui::Scale9Sprite* _titleBase = nullptr;
    engine::Sprite* _stageModeBase = nullptr;
    engine::Label* _titleLabel = nullptr;
    engine::Label* _descriptionLabel = nullptr;
    BQUIMapStageBriefingModeButton* _modeButtons[3] = {nullptr, nullptr, nullptr};
    engine::Node* _sections[3] = {nullptr, nullptr, nullptr};
    engine::Node* _backgroundPicture = nullptr;
    engine::Sprite* _levelPicture = nullptr;
    std::vector<engine::Sprite*> _starSlots;
    engine::Sprite* _heroicMark = nullptr;
    engine::Sprite* _ironMark = nullptr;
    std::vector<engine::Sprite*> _ironTowerIcons;
    // Play acts once: a second tap would add a second door and impose the mode's rules twice.
    bool _playing = false;
    bool _closing = false;
};
