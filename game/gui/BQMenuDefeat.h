// BQMenuDefeat: the end-of-level menu of a lost level: orange title, a hand over the banner, a character
// that rises and stays and a demon that trembles and blinks, lower on the screen than the victories.
#pragma once

#include "game/gui/BQMenuEndGame.h"

class BQMenuDefeat : public BQMenuEndGame {
public:
    static BQMenuDefeat* create() { return createEmptyInstance<BQMenuDefeat>(); }

    bool initEmpty() override;
    void showMenu() override;
    // s x (h / 2 + 50 on an iPhone with a safe area, else h / 2), centred.
    engine::Vec2 getMenuPosition() override;
    float getIntroDelay() override { return 0.1f; }
    void startCustomAnimation() override;
    engine::Vec2 getBannerLabelPosition() override;
    engine::RGBByteColor getBannerLabelColor() override { return engine::RGBByteColor(224, 105, 30); }
    engine::RGBByteColor getBannerLabelSecondColor() override { return engine::RGBByteColor(255, 164, 41); }
    engine::RGBAByteColor getBannerLabelOutlineColor() override { return engine::RGBAByteColor(131, 44, 0, 255); }
    static std::string bannerText();
    std::string getBannerText() override { return bannerText(); }
    // Shown at opacity 140 after 0.133 s, then pops and fades to full.
    void doBannerLabelIntroAnimation(engine::Label* label, float scale) override;

    // The demon trembles for 3, 4 or 5 whole seconds, drawn anew each time, then blinks once, and again.
    void playAnimationDemonTremble();
    void playAnimationDemonBlink();

    BQGameObject* getBackObject() const { return _back; }
    BQGameObject* getDemon() const { return _demon; }

private:
    BQGameObject* _back = nullptr;
    BQGameObject* _demon = nullptr;
};
