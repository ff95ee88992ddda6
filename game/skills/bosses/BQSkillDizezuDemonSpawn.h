// BQSkillDizezuDemonSpawn ("dizezu_demon_spawn"): the castle fight's demon summon on Dizezu. Armed by its wave,
// it plays once the field is quiet: Dizezu summons the demon near the far end of a road, the king's mega knight
// comes small, drinks and grows, and 13.5 s after its entrance the demon walks the road back to the castle,
// Dizezu's spell now commanding it. The demon reaching the castle node wins the level.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/app/bqDataPath.h"
#include "game/skills/bosses/BQSkillCutscene.h"

#include <vector>

namespace engine {
class EventCustom;
class EventListener;
}

class BQSkillDizezuShoot;
class BQSkillUnitTaunt;
class BQUnit;

class BQSkillDizezuDemonSpawn : public BQSkillCutscene {
public:
    static constexpr float kFightDelay = 13.5f;
    static constexpr float kSummonDelay = 2.3f;
    static constexpr int kKnightNode = 20;
    static const engine::Vec2 kSummonOffset;
    static const engine::Vec2 kCameraTarget;

    // Takes its listeners off the dispatcher.
    ~BQSkillDizezuDemonSpawn() override;
    // The cutscene init, the king and the two end taunts, the nodes, and the wave and entrance listeners.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Its own fixed step starts it, never the skill machinery.
    bool canExecute() override { return false; }
    // The cooldown, then: the victory at the castle node, the cutscene once armed and quiet, the knight's drink.
    void tickCooldown() override;

    // The summon's scene: the fixed step plays it once the field is quiet after the arming wave.
    void playCutscene();

    int getCastleNode() const { return _castleNode; }
    void setCastleNode(int node) { _castleNode = node; }
    bool isArmed() const { return _armed; }
    bool hasKnightDrunk() const { return _knightDrank; }
    BQUnit* getDemon() { return _demon.get(); }
    BQUnit* getMegaKnight() { return _megaKnight.get(); }

private:
    void onNextWave(engine::EventCustom* event);
    void onSpawnEnd(engine::EventCustom* event);
    void runTaunts();
    void chargeSummon();
    void castSummon();
    void spawnDemon(const bqDataPath& at, const engine::Vec2& point);
    void spawnMegaKnight();
    void drink();
    void onMegaKnightGrown();
    void startDemonFight();
    // A figure of the skeleton playing "run" once at the point on the layer.
    void summonEffect(const char* skeleton, const engine::Vec2& point, const char* layer);
    BQSkillDizezuShoot* spell() const;
    BQGameObject* king() const;
    BQGameObject* findObject(const char* id) const;
    BQSkillUnitTaunt* tauntOf(BQGameObject* speaker, const char* id) const;
    void setFightTexts(BQGameObject* speaker);

    int _castleNode = 0;
    int _drinkNode = 0;
    bool _armed = false;
    bool _knightDrank = false;
    // Kept while in the level: a knight or demon gone is no longer read.
    BQHeldObject<BQUnit> _demon;
    BQHeldObject<BQUnit> _megaKnight;
    std::vector<engine::EventListener*> _listeners;
    // The small knight's skills, made dummy until it has grown.
    engine::Vector<BQSkill*> _restingSkills;
};
