// BQCOYeti: a skier and a yeti of the player's side that stand at the start of path 5 until the waves begin,
// then run it every "cooldown" seconds; a tap on either has the yeti catch and eat the skier and rewards
// the player.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQUnitYeti;

class BQCOYeti : public BQCommonObject {
public:
    // The path the two units run.
    static constexpr int kPath = 5;

    BQCOYeti() { _joinsFixedUpdate = true; }

    // The common init, then the countdown and both units standing at the start of path 5 (none, logged,
    // when the level has no such path); false only when the common init refuses.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Once a wave has begun and until done, a launch every "cooldown" seconds.
    void fixedUpdate(float step) override;
    // A unit that leaves is forgotten.
    void onTargetRemoved(BQGameObject* object) override;
    // The units forget the object before it goes.
    void cleanup() override;

    virtual bool isDone() const { return _done; }
    // Done: no more launches (the winter stage's last scene).
    virtual void setDone(bool done) { _done = done; }

    // Both units taken out of play; the yeti walks to the skier and eats it. Nothing once caught, and
    // nothing while either unit is missing.
    void catchSkier();
    void launch();
    void launchYeti();
    void eatSkier();
    void finish();

    BQUnitYeti* getYeti() const { return _yeti; }
    BQUnitYeti* getSkier() const { return _skier; }
    float getCountdown() const { return _countdown; }

private:
    BQUnitYeti* spawnRunner(const std::string& key);
    // Back at node 0 of path 5, walking it.
    static void sendOff(BQUnitYeti* unit, const engine::Vec2& start);

    float _countdown = 0.0f;
    float _cooldown = 0.0f;
    // Owned by the entities layer; cleared when they leave.
    BQUnitYeti* _yeti = nullptr;
    BQUnitYeti* _skier = nullptr;
    bool _done = false;
    bool _hasPath = false;
};
