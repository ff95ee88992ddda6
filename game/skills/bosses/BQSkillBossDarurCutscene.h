// BQSkillBossDarurCutscene ("boss_darur_cutscene"): the castle's wall scene. Once its wave is fought off the
// king and his ally "dizezu" trade lines, the king walks off, Dizezu breaks the wall (smoke, a white flash, a
// rain of rays) and the wall's archers go; the camera slides to the left half, the right half's towers are
// removed, the king drinks in his castle and Dizezu arrives by teleporter while the hero walks up. The gold is
// set to "update_gold" twice on the way.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"
#include "game/skills/bosses/BQSkillCutscene.h"

#include <functional>

class BQSkillDizezuShoot;

class BQSkillBossDarurCutscene : public BQSkillCutscene {
public:
    static constexpr const char* kAllyId = "dizezu";
    static constexpr const char* kWallId = "wall";
    static constexpr const char* kEndTauntId = "taunt_end";
    static constexpr const char* kFightTauntId = "taunt_fight";
    static constexpr const char* kSpellId = "dizezu_shoot";
    static constexpr const char* kArcherKey = "darur_archer";
    static constexpr float kRetryDelay = 0.5f;
    // The map's halves meet here; towers beyond it go when the fight moves left.
    static constexpr float kMiddleX = 1024.0f;
    // From the camera move to the closing step.
    static constexpr float kCameraScript = 17.0f;

    // The cutscene init, the wall's archers (placed in the top layer once the level runs) and the wave listener.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Only its own wave listener starts it.
    bool canExecute() override { return false; }

    // Once the wave has spawned everything, no enemy lives and neither actor runs a skill: the scene; else again
    // in 0.5 s.
    void tryStart();
    void startCutscene(bool setGold);

    const engine::Vector<BQUnit*>& getArchers() const { return _archers; }

private:
    void addArcher(const engine::Vec2& position);
    BQUnit* ally() const { return findUnit(kAllyId); }
    BQSkillDizezuShoot* spell() const;
    BQSkillUnitTaunt* allyEndTaunt() const { return findTaunt(ally(), kEndTauntId); }
    // The change that makes the gold "update_gold" now, applied when called: gold earned in between stays.
    std::function<void()> goldChange();
    void runTaunts();
    void allySays(const char* animation, const char* loop);
    void kingSays();
    void kingIdle();
    void walkAway();
    void afterWalkAway();
    void destroyWall();
    void addRay(const engine::Vec2& position);
    void createFlash();
    void removeWallAndArchers();
    void moveZoom();
    void closeScene();
    void rearmTaunt(BQGameObject* speaker, bool king);
    void appearDizezu();
    void endSpawnDizezu();

    int _wave = 0;
    int _updateGold = 0;
    engine::ValueMap _ray;
    // Held here and by the top layer, so a removal elsewhere never leaves the list pointing at nothing.
    engine::Vector<BQUnit*> _archers;
    bool _setGold = true;
    BQHeldObject<BQGameObject> _teleporter;
};
