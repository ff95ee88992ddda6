// engine::ActionInterval, the base of actions that run over a duration, with the composites that
// combine them and the actions that interpolate one node property.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Action.h"

#include <cstdint>

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    // Duration d (no lower bound), clock reset; always true.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }

    // Null unless a subclass can copy or reverse itself.
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // The done flag set by step.
    bool isDone() const override { return _done; }
    // The base start, then the clock restarts: elapsed 0, first tick pending, not done.
    void startWithTarget(Node* target) override;
    // Advances the clock (the first step after a start discards dt), calls update with the
    // progress clamped to [0, 1], then sets done once elapsed reaches the duration.
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

// The empty filler paired with a lone action in a sequence or spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override { return create(); }
    ExtraAction* reverse() const override { return create(); }
    void step(float dt) override;
    void update(float t) override;

protected:
    ExtraAction() = default;
};

// Runs two actions one after the other; longer lists nest from the left.
class Sequence : public ActionInterval {
public:
    // A null-ended list; null when the first is null, a lone action is paired with an ExtraAction.
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    // Null for an empty vector; otherwise as the list form.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    ~Sequence() override;

    // False (with a log line) when either is null; the duration is the sum of both.
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    // An instant second child must also have run.
    bool isDone() const override;
    // Computes the first child's share of the time; children start only when they become current.
    void startWithTarget(Node* target) override;
    // Stops the child that got the last update.
    void stop() override;
    // Hands the progress to the current child, finishing the first before the second starts.
    void update(float t) override;

protected:
    Sequence() = default;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

// Runs two actions side by side; the shorter is padded with a delay so both share one progress.
class Spawn : public ActionInterval {
public:
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    // False (with a log line) when either is null; the duration is the longer of the two.
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Runs one action a fixed number of times, each repetition started and stopped once.
class Repeat : public ActionInterval {
public:
    // Null for a null action. Zero times is a repeat that does nothing and is done at once.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    // Done when every repetition has completed.
    bool isDone() const override { return _total == _times; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat() = default;

    // Final update, count, stop, and a restart when another repetition follows.
    void completeRepetition();
    void completeRemaining();

    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextSplit = 0.0f;
    bool _innerIsInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Restarts one action endlessly, carrying the time that overran each cycle into the next.
class RepeatForever : public ActionInterval {
public:
    // Null (with a log line) for a null action.
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

// Runs one action on a fixed node instead of the node it is started on.
class TargetedAction : public ActionInterval {
public:
    // Null for a null action; a null target is allowed.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    bool initWithTarget(Node* target, FiniteTimeAction* action);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the action; this action's own target stays set.
    void stop() override;
    void update(float t) override;

protected:
    TargetedAction() = default;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

// Lets time pass.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override { return create(_duration); }
    DelayTime* reverse() const override { return create(_duration); }
    void update(float t) override;

protected:
    DelayTime() = default;
};

// Moves the node by an offset; moves running together on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);

    bool initWithDuration(float duration, const Vec3& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    // Takes over whatever moved the node since the previous update, then adds the offset at t.
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves the node to a position; other moves during it shift the end.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _endPosition;
};

// A cubic curve: end position and two control points.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

// Moves the node along a cubic curve relative to its start; stacks like MoveBy.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);

    bool initWithDuration(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// Moves the node along a cubic curve through absolute points.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);

    bool initWithDuration(float duration, const BezierConfig& config);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    BezierConfig _toConfig;
};

// Turns the node to an angle the shorter way round.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);

    bool initWithDuration(float duration, float angleX, float angleY);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

// Turns the node by an angle (2D on the rotation skews, or 3D).
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* create(float duration, float angleX, float angleY);
    static RotateBy* create(float duration, const Vec3& angles);

    bool initWithDuration(float duration, const Vec3& angles, bool is3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Scales the node to given factors.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    // z goes to 1.
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    float _startScaleX = 1.0f, _startScaleY = 1.0f, _startScaleZ = 1.0f;
    float _endScaleX = 1.0f, _endScaleY = 1.0f, _endScaleZ = 1.0f;
    float _deltaX = 0.0f, _deltaY = 0.0f, _deltaZ = 0.0f;
};

// Multiplies the node's scale by factors (held in the end scale fields).
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    // Null when a factor is 0: a scale of 0 cannot be divided back.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

// Skews the node to given angles.
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float sx, float sy);

    bool initWithDuration(float duration, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo() = default;

    float _startSkewX = 0.0f, _startSkewY = 0.0f;
    float _endSkewX = 0.0f, _endSkewY = 0.0f;
    float _deltaX = 0.0f, _deltaY = 0.0f;
};

// Fades the node's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);

    bool initWithDuration(float duration, std::uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    friend class FadeIn;
    friend class FadeOut;

    FadeTo() = default;

    std::uint8_t _toOpacity = 0;
    std::uint8_t _fromOpacity = 0;
};

// Fades to 255, or back to where the linked fade started when made by a reverse.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    ~FadeIn() override;

    FadeIn* clone() const override;
    // A fade-out back to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    // Retains the fade whose start opacity becomes this fade's goal.
    void setReverseAction(FadeTo* action);

protected:
    FadeIn() = default;

    FadeTo* _reverseAction = nullptr;
};

// Fades to 0, or back to where the linked fade started when made by a reverse.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    ~FadeOut() override;

    FadeOut* clone() const override;
    // A fade-in back to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void setReverseAction(FadeTo* action);

protected:
    FadeOut() = default;

    FadeTo* _reverseAction = nullptr;
};

// Tints the node's colour to a value.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const RGBByteColor& color);
    static TintTo* create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    bool initWithDuration(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

    RGBByteColor _to;
    RGBByteColor _from;
};

} // namespace engine
