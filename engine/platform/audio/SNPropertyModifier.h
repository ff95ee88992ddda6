// engine::SNPropertyModifier: moves one property of a target (gain, pan, pitch, volume) from a start to an end value
// over a normalised time, and may stop the target at the end. The base class has no property; the kinds below do.
#pragma once

#include "engine/foundation/Ref.h"

#include <new>

namespace engine {

class SNFloatInterpolator;

class SNPropertyModifier : public Ref {
public:
    // Retains the target; null when the target is not of the kind's type. Autoreleased.
    static SNPropertyModifier* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNPropertyModifier>(target, interpolationType, startVal, endVal);
    }
    ~SNPropertyModifier() override;

    // Below t = 1 the property takes the interpolated value; from 1 on the end value, and the target is stopped
    // when asked to.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    Ref* getTarget() const { return _target; }

protected:
    SNPropertyModifier() = default;
    bool init(Ref* target, int interpolationType, float startVal, float endVal);

    template <typename T>
    static T* createModifier(Ref* target, int interpolationType, float startVal, float endVal)
    {
        T* modifier = new (std::nothrow) T();
        if (modifier == nullptr) return nullptr;
        if (!modifier->init(target, interpolationType, startVal, endVal)) {
            delete modifier;
            return nullptr;
        }
        modifier->autorelease();
        return modifier;
    }

    virtual void _setTargetProperty(float /*value*/) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    // Whether the target is of the type this kind works on.
    virtual bool _allowableType(Ref* target) const { return target != nullptr; }

    Ref* _target = nullptr;

private:
    SNFloatInterpolator* _interpolator = nullptr;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    bool _stopTargetWhenComplete = false;
};

// The gain of a SNSoundSource; stopping stops the source.
class SNSoundSourceFader : public SNPropertyModifier {
public:
    static SNSoundSourceFader* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNSoundSourceFader>(target, interpolationType, startVal, endVal);
    }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* target) const override;
};

// The pan of a SNSoundSource; stopping stops the source.
class SNSoundSourcePanner : public SNPropertyModifier {
public:
    static SNSoundSourcePanner* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNSoundSourcePanner>(target, interpolationType, startVal, endVal);
    }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* target) const override;
};

// The pitch of a SNSoundSource; stopping stops the source.
class SNSoundSourcePitchBender : public SNPropertyModifier {
public:
    static SNSoundSourcePitchBender* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNSoundSourcePitchBender>(target, interpolationType, startVal, endVal);
    }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* target) const override;
};

// The master gain of a SNSoundEngine; stopping stops all its sounds.
class SNSoundEngineFader : public SNPropertyModifier {
public:
    static SNSoundEngineFader* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNSoundEngineFader>(target, interpolationType, startVal, endVal);
    }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* target) const override;
};

// The volume of a SNLongAudioSource; stopping pauses it.
class SNLongAudioSourceFader : public SNPropertyModifier {
public:
    static SNLongAudioSourceFader* create(Ref* target, int interpolationType, float startVal, float endVal)
    {
        return createModifier<SNLongAudioSourceFader>(target, interpolationType, startVal, endVal);
    }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* target) const override;
};

} // namespace engine
