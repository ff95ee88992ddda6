// BQSkillDizezuEndCinematic ("dizezu_end_cinematic"): the close of the castle fight once the king's last mega
// knight has fallen. Every enemy dies, the waves stop, the cannon's blocked towers are freed, the king and
// Dizezu say their last lines, the door slams shut, the king walks off and the demon walks on at its fast
// gait. It never finishes: the demon's arrival ends the level.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillDizezuShoot;
class BQSkillUnitTaunt;
class BQUnit;

class BQSkillDizezuEndCinematic : public BQSkillCutscene {
public:
    static constexpr const char* kSpellId = "dizezu_shoot";
    static constexpr const char* kTauntId = "taunt_end_cinematic";
    static constexpr const char* kFightTauntId = "taunt_fight";
    static constexpr const char* kBlockId = "tower_block_pay";
    // The slower camera: wait, pan, wait, zoom back; the callback after the whole, or sooner when nothing moves.
    static constexpr float kPanDelay = 4.0f;
    static constexpr float kPanTime = 2.0f;
    static constexpr float kZoomDelay = 0.25f;
    static constexpr float kZoomTime = 1.5f;
    static constexpr float kCameraCallbackDelay = 8.0f;
    static constexpr float kStillCallbackDelay = 4.0f;
    static constexpr float kDemonSpeed = 24.0f;
    static const engine::Vec2 kCameraTarget;

    // The cutscene init; only the knight's fall starts it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Hides the interface, ends the enemies and the waves, silences the spell, the cannon and the taunts,
    // holds the demon and turns the camera, then endCinematic.
    void start() override;
    void moveCamera(const engine::Vec2& position, const std::function<void()>& callback) override;
    // Frees the blocked towers, then the lines, the door, the demon's walk and the king's exit.
    void endCinematic();

private:
    void kingSpeaks();
    void doorCloses();
    void demonWalksOn();
    void kingLeaves();
    // Looked up at each step; null, logged, when the level lacks it.
    BQGameObject* findObject(const char* id) const;
    BQSkillUnitTaunt* tauntOf(BQGameObject* speaker) const;
    BQSkillDizezuShoot* spell() const;
    // The spell put away, made inert and uncharged.
    void putSpellAway();
    // The spell's target: the demon.
    BQUnit* demon() const;
};
