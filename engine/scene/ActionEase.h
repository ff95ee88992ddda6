// Easing actions: wrap an interval action and reshape its progress with a tween function.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace engine {

// The base of the eases: keeps its own clock and hands the inner action reshaped progress.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // False for a null action; otherwise takes over its duration and retains it.
    bool initWithAction(ActionInterval* action);

    virtual ActionInterval* getInnerAction() { return _inner; }

    // Starts the inner action on the same target (logs and does nothing without one).
    void startWithTarget(Node* target) override;
    // Stops the inner action too.
    void stop() override;
    // Passes t unchanged; the concrete eases reshape it first.
    void update(float t) override;

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;
};

// An ease whose curve has a rate.
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    // Rate 1 / rate around the inner reverse.
    EaseIn* reverse() const override;
    void update(float t) override;

protected:
    EaseIn() = default;
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    EaseOut* reverse() const override;
    void update(float t) override;

protected:
    EaseOut() = default;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseInOut() = default;
};

class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;
    // An EaseExponentialOut.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseExponentialIn() = default;
};

class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    // An EaseExponentialIn.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseExponentialOut() = default;
};

class EaseBounceIn : public ActionEase {
public:
    static EaseBounceIn* create(ActionInterval* action);
    EaseBounceIn* clone() const override;
    // An EaseBounceOut.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public ActionEase {
public:
    static EaseBounceOut* create(ActionInterval* action);
    EaseBounceOut* clone() const override;
    // An EaseBounceIn.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBounceOut() = default;
};

class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    EaseBackIn* clone() const override;
    // An EaseBackOut.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;
    // An EaseBackIn.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackOut() = default;
};

class EaseQuinticActionIn : public ActionEase {
public:
    static EaseQuinticActionIn* create(ActionInterval* action);
    EaseQuinticActionIn* clone() const override;
    // The same curve around the inner reverse.
    EaseQuinticActionIn* reverse() const override;
    void update(float t) override;

protected:
    EaseQuinticActionIn() = default;
};

class EaseCubicActionOut : public ActionEase {
public:
    static EaseCubicActionOut* create(ActionInterval* action);
    EaseCubicActionOut* clone() const override;
    // The same curve around the inner reverse.
    EaseCubicActionOut* reverse() const override;
    void update(float t) override;

protected:
    EaseCubicActionOut() = default;
};

} // namespace engine
