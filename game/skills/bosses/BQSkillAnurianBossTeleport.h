// BQSkillAnurianBossTeleport ("anurian_boss_teleport"): the swamp boss walks its path and, each time it reaches
// the trigger node of its next jump out of a fight, vanishes in a burst of effects and comes back one node
// before the jump's node on another path; asleep after the last jump.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

class BQSkillAnurianBossTeleport : public BQSkill {
public:
    // The vanishing (a wait, then hidden for a while) and the coming back (a wait, then shown for a while).
    static constexpr float kVanishDelay = 0.4f;
    static constexpr float kHiddenTime = 0.7f;
    static constexpr float kAppearDelay = 0.3f;
    static constexpr float kShownTime = 0.7f;

    // The base init on a copy of the settings; the jumps of "swap_path_data" that name their trigger node, path
    // and node, in order (any other logged and left out). With none the skill sleeps.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Out of a fight and on the trigger node; no cooldown or chance.
    bool canExecute() override;
    void start() override;
    // Active and selectable again, then the next jump's trigger, or asleep after the last.
    void finish() override;
    void playTeleportFx();
    // The boss on the jump's path, one node before its node and walking to it; the effects; shown again.
    void teleportArrive();

    // "fx" at the point and "fx_back" 3 points above it, as level objects of the settings' level.
    static void playTeleportFx(const engine::ValueMap& settings, int level, const engine::Vec2& point);

    int getJumpIndex() const { return _jumpIndex; }
    int getTriggerNode() const { return _triggerNode; }

private:
    engine::ValueVector _jumps;
    int _jumpIndex = 0;
    int _triggerNode = 0;
};
