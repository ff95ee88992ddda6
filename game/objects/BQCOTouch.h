// BQCOTouch: a level object the player can tap: while enabled it counts each tap that ends on it and hands
// it to onTouch; what a tap does belongs to the kinds.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>
#include <vector>

namespace engine {
class Event;
class EventListenerTouchAllAtOnce;
class FiniteTimeAction;
class Touch;
}

class BQCOTouch : public BQCommonObject {
public:
    ~BQCOTouch() override;

    // The common init, then enabled with a count of 0, "animations" built, and the listener on touches
    // ended and cancelled with the node's scene-graph priority.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The reaction to an accepted tap; nothing in the base.
    virtual void onTouch() {}
    // Shows the object ready for taps; nothing in the base.
    virtual void appear() {}
    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled) { _touchEnabled = enabled; }
    virtual int getTouchCount() const { return _touchCount; }
    virtual void setTouchCount(int count) { _touchCount = count; }

    // Only the first touch is tested; a hit tells the skills even while disabled, and the event goes on to
    // the objects behind.
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

protected:
    // The object's animation of the name played once; null for an empty name or one the object lacks.
    engine::FiniteTimeAction* animationStep(const std::string& name);
    // A sound entry, or each entry of a list of them, in order.
    void playSoundEntries(const engine::Value& entries);
    // The ellipse of the settings' "range" round the object flashing on the decals layer, drawn by four
    // quarters of the frame (216 points wide at scale 1).
    void flashRange(const std::string& quarterFrame);

private:
    // Held by the event dispatcher, which drops it with the node.
    engine::EventListenerTouchAllAtOnce* _touchListener = nullptr;
    bool _touchEnabled = false;
    int _touchCount = 0;
};
