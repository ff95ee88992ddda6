// engine::Animate: the interval action that plays a frame animation on a sprite and announces frames with user info.
#pragma once

#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animation.h"

#include <vector>

namespace engine {

class EventCustom;
class Sprite;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // Name of the event posted for every shown frame that carries user info.
    static const char* const FRAME_DISPLAYED_EVENT;

    // Null (with a log line) for a null animation.
    static Animate* create(Animation* animation);

    // Empty; subclasses call initWithAnimation themselves.
    Animate() = default;
    ~Animate() override;
    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;

    // Duration of all loops and one split time per frame; false (with a log line) for null.
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // Retains the new animation, then releases the old one.
    void setAnimation(Animation* animation);

    Animate* clone() const override;
    // The frames backwards, each cloned, with the same timing and restore flag.
    Animate* reverse() const override;
    // The target must be a Sprite (its frame is kept when the animation restores it); on any other node the
    // action logs and shows nothing.
    void startWithTarget(Node* target) override;
    // Puts the kept frame back when the animation restores it.
    void stop() override;
    // Shows every frame due by progress t, at most one new loop per call.
    void update(float t) override;

protected:
    // Posts the frame-displayed event for frame i synchronously.
    void announceFrame(AnimationFrame* frame);
    // Called right after frame i is shown and announced, in every loop; nothing here.
    virtual void onFrameShown(int /*frameIndex*/) {}

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    int _currFrameIndex = 0;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
    // The target as a sprite; null when it is not one.
    Sprite* _sprite = nullptr;
};

} // namespace engine
