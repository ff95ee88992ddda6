// BQSkillUnitDarkCall ("dark_call"): a unit standing by the path calls an enemy that has come at least as far
// along as itself: the enemy is teleported beside it, and engaged and hexed when its teleport ends.
#pragma once

#include "game/skills/BQSkillUnitAnimation.h"

namespace engine {
class EventCustom;
class Node;
}

class BQSkillUnitDarkCall : public BQSkillUnitAnimation {
public:
    ~BQSkillUnitDarkCall() override;
    // The unit-animation init, then the listener node on the owner.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Not while fighting; the owner's remaining nodes from its nearest path node, then the target search.
    bool canExecute() override;
    // Nothing while the called unit is still on its way.
    void finish() override;
    // Teleports the fixed target beside the owner and waits for its end.
    void execAction() override;
    // Blockable, at least as far along as the owner, and in the band "range_min".."range" around it.
    bool isValidTarget(BQUnit* unit) override;
    // The wait ends: no listener, no fixed target.
    void onCanceled() override;
    // The called unit leaving the level ends the wait and the skill.
    void onObjectRemoved(BQGameObject* object) override;

    virtual engine::Node* getListenerNode() const { return _listenerNode; }
    // Retains the new node and releases the old one.
    virtual void setListenerNode(engine::Node* node);

    bool isWaiting() const { return _waiting; }
    int getOwnerRemainingNodes() const { return _ownerRemainingNodes; }

private:
    void onTeleportEnd(engine::EventCustom* event);

    engine::Node* _listenerNode = nullptr;
    bool _waiting = false;
    int _ownerRemainingNodes = 0;
};
