// BQCORottenForestRoot: a root hidden in a hole that bursts out while units of the other side walk near,
// plays its loop while they stay and sinks back a little over a second after the last one has left.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCORottenForestRoot : public BQCommonObject {
public:
    BQCORottenForestRoot() { _joinsFixedUpdate = true; }

    // The common init, then the hole and the root making their first appearance; false when the common
    // init refuses or either animation set is missing (logged).
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // The watch every "tick_time" while active and not busy; the root runs no skills.
    void fixedUpdate(float dt) override;

    virtual bool isActive() const { return _active; }
    virtual void setActive(bool active) { _active = active; }
    virtual bool isRetracted() const { return _retracted; }
    virtual void setRetracted(bool retracted) { _retracted = retracted; }
    virtual bool isBusy() const { return _busy; }
    virtual void setBusy(bool busy) { _busy = busy; }

    // The result of a watch: bursting out, holding on through the grace second, or withdrawing.
    void onEndSearch(int count);
    // A living unit on the ground whose floor point lies in the watch ellipse.
    bool isValidTarget(BQUnit* unit);
    // The "loop" animation once, unless the grace second runs.
    void playLoopOnce();

    BQGameObject* getRoot() const { return _root; }
    bool isGraceRunning() const { return _graceRunning; }

private:
    void burstOut();
    void withdraw();

    bool _active = false;
    bool _retracted = true;
    bool _busy = true;
    // A child, owned by the node tree.
    BQGameObject* _root = nullptr;
    int _range = 0;
    float _tickAccumulator = 0.0f;
    float _tickTime = 0.2f;
    bool _graceRunning = false;
    float _graceTime = 0.0f;
    engine::ValueMap _loopSound;
};
