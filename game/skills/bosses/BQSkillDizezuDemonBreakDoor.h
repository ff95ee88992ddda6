// BQSkillDizezuDemonBreakDoor ("demon_dizezu_break_door"): the summoned demon, walking its road back, stops
// at the castle door near the road's start, strikes it until the lock breaks and leaves; then Dizezu speaks,
// passes through a teleporter from the door into the castle, and the level is won.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillUnitTaunt;

class BQSkillDizezuDemonBreakDoor : public BQSkill {
public:
    // The demon stops at the door within this many nodes of its road's start.
    static constexpr int kDoorNode = 32;
    static constexpr int kBlows = 4;
    // The blows of one attack cycle, from its start.
    static constexpr float kFirstBlow = 0.7f;
    static constexpr float kSecondBlow = 1.133f;
    static constexpr float kFirstAttackDelay = 0.5f;
    static constexpr float kExitDelay = 1.5f;
    static constexpr float kLineDelay = 1.5f;
    static constexpr float kTeleporterDelay = 2.0f;
    static constexpr float kTeleporterFade = 0.5f;
    static constexpr float kTeleporterWait = 1.5f;
    static constexpr float kHideDelay = 0.233f;
    static constexpr float kVictoryDelay = 1.0f;
    static const engine::Vec2 kHitOffset;
    static const engine::Vec2 kDoorSide;
    static const engine::Vec2 kCastleSide;

    // The skill's init; scripts alone start it.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The cooldown, then the door break once the demon is within kDoorNode nodes of its road's start.
    void tickCooldown() override;
    // The demon stands, its death no longer loses the level, its bar hides; the first attack after 0.5 s.
    void start() override;

    bool isTriggered() const { return _triggered; }
    int getHitsLeft() const { return _hitsLeft; }
    BQGameObject* getTeleporter() { return _teleporter.get(); }

private:
    // One attack cycle with its two blows, or the demon's exit once the lock is broken.
    void hitDoor();
    void strikeDoor();
    void afterDemonExit();
    void openTeleporter();
    void teleportOut();
    void moveTeleporter();
    void teleportIn();
    // Looked up at each step; null, logged, when the level lacks it.
    BQGameObject* findObject(const char* id) const;
    BQSkillUnitTaunt* allyTaunt() const;

    bool _triggered = false;
    int _hitsLeft = kBlows;
    BQHeldObject<BQGameObject> _teleporter;
};
