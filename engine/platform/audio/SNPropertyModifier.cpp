/*
 * Drives one float property of a retained target along a curve over normalised time, and can stop
 * the target at the end. The base class owns the interpolator and the end points; the subclasses
 * supply the property setter, the stop action and a type check. That check runs once in init, and
 * the unchecked casts in the other overrides rely on it. A caller passes a growing t to modify,
 * which asks the interpolator for a value below 1 and uses the stored end value from there on.
 */
#include "engine/platform/audio/SNPropertyModifier.h"

#include "engine/platform/audio/SNFloatInterpolator.h"
#include "engine/platform/audio/SNLongAudioSource.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/audio/SNSoundSource.h"

namespace engine {

bool SNPropertyModifier::init(Ref* target, int interpolationType, float startVal, float endVal)
{
    // A target of another type would be cast to one it is not.
    if (!_allowableType(target)) return false;
    _interpolator = SNFloatInterpolator::create(interpolationType, startVal, endVal);
    if (_interpolator == nullptr) return false;
    _interpolator->retain();
    _target = target;
    _target->retain();
    _startValue = startVal;
    _endValue = endVal;
    return true;
}

// Also runs on a modifier whose init failed, as createModifier deletes it, so either pointer may
// still be null here.
SNPropertyModifier::~SNPropertyModifier()
{
    if (_interpolator != nullptr) _interpolator->release();
    if (_target != nullptr) _target->release();
}

// A t of 1 or more bypasses the interpolator, so the property lands on the end value exactly,
// whatever the curve or rounding. The value is set before the stop, and each further call with t
// at 1 or above sets and stops again.
void SNPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

// The value is held twice: here for the getter, and in the interpolator for the calculation. Both
// must change together. The target itself does not move until the next modify.
void SNPropertyModifier::setStartValue(float startValue)
{
    _startValue = startValue;
    _interpolator->setStart(startValue);
}

void SNPropertyModifier::setEndValue(float endValue)
{
    _endValue = endValue;
    _interpolator->setEnd(endValue);
}

int SNPropertyModifier::interpolationType() const
{
    return _interpolator->getInterpolationType();
}

void SNPropertyModifier::setInterpolationType(int type)
{
    _interpolator->setInterpolationType(type);
}

// ---- sound source gain, pan and pitch

void SNSoundSourceFader::_setTargetProperty(float value)
{
    // The downcast is unchecked; it holds because init refuses a target that fails _allowableType.
    static_cast<SNSoundSource*>(_target)->setGain(value);
}

float SNSoundSourceFader::_getTargetProperty()
{
    return static_cast<SNSoundSource*>(_target)->gain();
}

void SNSoundSourceFader::_stopTarget()
{
    static_cast<SNSoundSource*>(_target)->stop();
}

bool SNSoundSourceFader::_allowableType(Ref* target) const
{
    return dynamic_cast<SNSoundSource*>(target) != nullptr;
}

void SNSoundSourcePanner::_setTargetProperty(float value)
{
    static_cast<SNSoundSource*>(_target)->setPan(value);
}

float SNSoundSourcePanner::_getTargetProperty()
{
    return static_cast<SNSoundSource*>(_target)->pan();
}

void SNSoundSourcePanner::_stopTarget()
{
    static_cast<SNSoundSource*>(_target)->stop();
}

bool SNSoundSourcePanner::_allowableType(Ref* target) const
{
    return dynamic_cast<SNSoundSource*>(target) != nullptr;
}

void SNSoundSourcePitchBender::_setTargetProperty(float value)
{
    static_cast<SNSoundSource*>(_target)->setPitch(value);
}

float SNSoundSourcePitchBender::_getTargetProperty()
{
    return static_cast<SNSoundSource*>(_target)->pitch();
}

void SNSoundSourcePitchBender::_stopTarget()
{
    static_cast<SNSoundSource*>(_target)->stop();
}

bool SNSoundSourcePitchBender::_allowableType(Ref* target) const
{
    return dynamic_cast<SNSoundSource*>(target) != nullptr;
}

// ---- engine master gain

void SNSoundEngineFader::_setTargetProperty(float value)
{
    // While the engine is muted, setMasterGain stores the value for later, so a fade keeps
    // advancing unheard and unmuting picks up where it has got to.
    static_cast<SNSoundEngine*>(_target)->setMasterGain(value);
}

float SNSoundEngineFader::_getTargetProperty()
{
    return static_cast<SNSoundEngine*>(_target)->masterGain();
}

void SNSoundEngineFader::_stopTarget()
{
    static_cast<SNSoundEngine*>(_target)->stopAllSounds();
}

bool SNSoundEngineFader::_allowableType(Ref* target) const
{
    return dynamic_cast<SNSoundEngine*>(target) != nullptr;
}

// ---- long source volume

void SNLongAudioSourceFader::_setTargetProperty(float value)
{
    static_cast<SNLongAudioSource*>(_target)->setVolume(value);
}

float SNLongAudioSourceFader::_getTargetProperty()
{
    return static_cast<SNLongAudioSource*>(_target)->volume();
}

// This kind pauses instead of stopping, which leaves the source open to resume(). The volume stays
// at the end value, so after a fade to 0 it has to be raised again to be heard.
void SNLongAudioSourceFader::_stopTarget()
{
    static_cast<SNLongAudioSource*>(_target)->pause();
}

bool SNLongAudioSourceFader::_allowableType(Ref* target) const
{
    return dynamic_cast<SNLongAudioSource*>(target) != nullptr;
}

} // namespace engine
