// BQMenuEndGameVictory: what the three victory menus share (title, colours, glow and burst, title pop-in);
// beside it the menus of the three game modes and the stars of the campaign's flag.
#pragma once

#include "game/gameplay/BQExoSkeletonAttachPoint.h"
#include "game/gui/BQMenuEndGame.h"

#include <string>

class BQMenuEndGameVictory : public BQMenuEndGame {
public:
    // The title every victory kind shows.
    static std::string bannerText();
    std::string getBannerText() override { return bannerText(); }
    engine::RGBByteColor getBannerLabelColor() override { return engine::RGBByteColor(255, 196, 0); }
    engine::RGBByteColor getBannerLabelSecondColor() override { return engine::RGBByteColor(255, 238, 0); }
    engine::RGBAByteColor getBannerLabelOutlineColor() override { return engine::RGBAByteColor(176, 102, 0, 255); }
    engine::Vec2 getBannerLabelPosition() override;
    // The glow grows and flashes behind the title while the burst plays over the banner.
    void createGlow() override;
    void doBannerLabelIntroAnimation(engine::Label* label, float scale) override;
    void showMenu() override;

protected:
    // The characters every victory kind has: the lead object at (0, 112) (made by the kind), the gems banner
    // 0.1 s later and the two minions.
    void startVictoryCharacters(BQGameObject* lead);
};

// Campaign mode: the lead character, then a flag on which the stars won land.
class BQMenuEndGameCampaign : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameCampaign* create() { return createEmptyInstance<BQMenuEndGameCampaign>(); }

    bool initEmpty() override;
    void startCustomAnimation() override;
    // The flag unrolls; the stars follow 0.8 s later.
    void createBanner() override;
    // The scene's stars for the lives left, read now, one every 0.4 s.
    void playAnimationStars();
    // Star 1, 2 or 3 on the flag's point "star<i>"; a point the flag lacks skips the star, logged.
    void playAnimationStar(int index);

    BQGameObject* getFlag() const { return _flag; }

private:
    BQGameObject* _flag = nullptr;
};

// Heroic mode: the fist and the front ribbons; no flag.
class BQMenuEndGameHeroic : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameHeroic* create() { return createEmptyInstance<BQMenuEndGameHeroic>(); }

    bool initEmpty() override;
    // h / 2 + s x 5 on an iPhone with a safe area, else the centre.
    engine::Vec2 getMenuPosition() override;
    void startCustomAnimation() override;
};

// Iron mode: the fist with its shine and the front ribbon; no flag.
class BQMenuEndGameIron : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameIron* create() { return createEmptyInstance<BQMenuEndGameIron>(); }

    bool initEmpty() override;
    // The window's centre.
    engine::Vec2 getMenuPosition() override;
    void startCustomAnimation() override;
};

// A star landing on the campaign flag: follows its attach point and, one frame after it is made, leaves a
// burst of particles in the GUI layer.
class BQMenuVictoryStar : public BQExoSkeletonAttachPoint {
public:
    // Null when the attach point cannot be made.
    static BQMenuVictoryStar* create(BQExoSkeletonNode* skeleton, const std::string& pointName);

    using BQExoSkeletonAttachPoint::init;
    bool init(BQExoSkeletonNode* skeleton, const std::string& pointName) override;

private:
    void createParticles();

    // Removes itself when its animation ends; not used after it is made.
    BQGameObject* _particles = nullptr;
};
