// BQMenuEndGame: the screen that closes a level over the paused level: cover, banner with the kind's title,
// the kind's character animation, the level's gems counted up, then the restart and exit buttons.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"

#include <string>
#include <vector>

namespace engine {
class Label;
class Sprite;
namespace ui {
class Scale9Sprite;
}
}

class BQExoSkeletonAttachPoint;
class BQLevelFonts;
class BQMenuButton;
class SWCoverLayer;

class BQMenuEndGame : public BQGameObject {
public:
    // What every kind's menu will draw, made at the level's load: the title's fonts with the letters of the
    // titles given (the kinds' banner texts), the gem counter's digits and the gem icon's flash program.
    static void prepareForLevel(const std::vector<std::string>& titles, BQLevelFonts& fonts);

    // Lowers the music, pauses the level, places the menu and lays the cover, which calls showMenu once faded.
    bool initEmpty() override;

    // The kind's sound first (in the kinds), then the banner, title, glow and the later steps.
    virtual void showMenu();
    virtual void createGlow() {}
    // The base and the campaign victory: h / 2 + s x (40, or 50 on an iPhone with a safe area), centred.
    virtual engine::Vec2 getMenuPosition();
    // Called when the gem count is done.
    virtual void createBanner() {}
    // Seconds the buttons stay hidden after they are made.
    virtual float getIntroDelay() { return 0.0f; }
    // The kind's characters, once the banner has grown to 1.09.
    virtual void startCustomAnimation() = 0;
    virtual engine::Vec2 getBannerLabelPosition() = 0;
    virtual engine::RGBByteColor getBannerLabelColor() = 0;
    // The colour of the title's upper part.
    virtual engine::RGBByteColor getBannerLabelSecondColor() = 0;
    virtual engine::RGBAByteColor getBannerLabelOutlineColor() = 0;
    virtual std::string getBannerText() = 0;
    // How the title comes in; scale is its final scale.
    virtual void doBannerLabelIntroAnimation(engine::Label* label, float scale) = 0;

    void playAnimationChains();
    // Needs the gems banner: the gem icon, then the count from 0 to the level's gems, then the buttons.
    void playAnimationGemCounter();
    void playAnimationButtons();

    const std::string& getSkeletonName() const { return _skeletonName; }
    engine::ui::Scale9Sprite* getBanner() const { return _banner; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    SWCoverLayer* getCover() const { return _cover; }
    BQExoSkeletonAttachPoint* getGemsBanner() const { return _gemsBanner; }
    engine::Label* getGemCounter() const { return _gemCounter; }
    engine::Sprite* getGemIcon() const { return _gemIcon; }
    // Null until the buttons are made.
    BQMenuButton* getRestartButton() const { return _restartButton; }
    BQMenuButton* getExitButton() const { return _exitButton; }

protected:
    // Half the banner's content size: where every kind puts its title.
    engine::Vec2 getBannerCentre() const;
    // A bare game object drawn with the menu's skeleton.
    BQGameObject* createSkeletonObject();
    // A bare skeleton object at the position, added at z -1, playing "run_gems_banner" once and carrying
    // the gems banner; the gem counter follows 0.33 s later.
    void createGemsBanner(const engine::Vec2& position);

    BQExoSkeletonAttachPoint* _gemsBanner = nullptr;
    std::string _skeletonName;
    engine::ui::Scale9Sprite* _banner = nullptr;

private:
    // Both leave the level once: the first acting tap disables both buttons.
    bool beginLeaving();
    void restartLevel();
    void exitLevel();

    engine::Label* _titleLabel = nullptr;
    SWCoverLayer* _cover = nullptr;
    engine::Sprite* _gemIcon = nullptr;
    engine::Label* _gemCounter = nullptr;
    BQMenuButton* _restartButton = nullptr;
    BQMenuButton* _exitButton = nullptr;
    bool _leaving = false;
};
