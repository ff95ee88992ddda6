// BQSkillUnitVovazaCutsceneEnd ("vovaza_cutscene_end"): the colour-phase boss flashes while the field shakes and
// explodes under a white screen; a destroyed tower with smokes takes its place, its "taunt_end" speaks twice, a
// cage drops in and the boss leaves the level.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

namespace engine {
class LayerColor;
}

class BQSkillUnitVovazaCutsceneEnd : public BQSkillCutscene {
public:
    static constexpr const char* kTauntId = "taunt_end";
    static constexpr int kFlashes = 22;
    static constexpr float kFlashFade = 0.124f;
    static constexpr float kShakeTime = 2.3f;
    static constexpr float kShakeY = 1.5f;
    // The white layer: a wait, three flickers of opaque and clear, then opaque until the tower is down.
    static constexpr float kWhiteDelay = 2.27f;
    static constexpr float kFlickerOn = 0.03f;
    static constexpr float kFlickerOff = 0.067f;
    static constexpr float kWhiteHold = 1.43f;
    static constexpr float kWhiteFade = 1.57f;
    // After the destroyed tower: the two lines and the cage; the finish 4 s after the cage has landed.
    static constexpr float kFirstTaunt = 1.7f;
    static constexpr float kSecondTaunt = 4.3f;
    static constexpr float kCageDelay = 5.8f;
    static constexpr float kFinishAfterCage = 4.0f;
    static const engine::Vec2 kCamera;
    static const engine::Vec2 kTowerPosition;
    static const engine::Vec2 kFallenPosition;
    static const engine::Vec2 kCageDecalPosition;
    static const engine::Vec2 kCagePosition;

    ~BQSkillUnitVovazaCutsceneEnd() override;
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The boss stops and is disabled; the camera as the base moves it; the climax after it.
    void start() override;
    // The boss leaves the level at once; the cutscene base hears it go and gives the interface back unless the
    // level has ended.
    void finish() override;

    void runExplosions();
    void runExplosion(const engine::Vec2& position, float delay);
    void addDestroyedTower();

    engine::LayerColor* getWhiteLayer() const { return _white; }

private:
    void climax();
    void flashScreen();
    void dropTheCage();

    BQSkillUnitTaunt* _taunt = nullptr;
    engine::LayerColor* _white = nullptr;
};
