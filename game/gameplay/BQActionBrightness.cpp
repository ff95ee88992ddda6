/*
 * Runs a timed flash by feeding an amount to the colour-mix shader. startWithTarget installs a new
 * program state and the white colour, then update moves the amount in a straight line over the
 * duration. A game object gets its uniforms through its own animation calls, any other node
 * through its program state.
 */
#include "game/gameplay/BQActionBrightness.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "game/gameplay/BQGameObject.h"

#include <new>

namespace {

const char* const kColorMixShader = "bqShaderColorMix";
const engine::Vec3 kWhite(1.0f, 1.0f, 1.0f);

} // namespace

BQActionBrightness* BQActionBrightness::create(float amountFrom, float amountTo, float duration)
{
    auto* action = new (std::nothrow) BQActionBrightness();
    if (action == nullptr) return nullptr;
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->_amountFrom = amountFrom;
    action->_amountTo = amountTo;
    action->autorelease();
    return action;
}

bool BQActionBrightness::prepareProgram()
{
    engine::TimingTrace::Span span("prepare_program", kColorMixShader);
    return engine::GLProgramCache::getInstance()->getGLProgram(kColorMixShader) != nullptr;
}

// The base call comes first because setAmount reads the _target it sets. When the program is
// missing, the action still runs its time, but update leaves the target alone.
void BQActionBrightness::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _gameObject = dynamic_cast<BQGameObject*>(target);
    engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(kColorMixShader);
    engine::GLProgramState* state = program != nullptr ? engine::GLProgramState::create(program) : nullptr;
    _active = state != nullptr;
    if (!_active) {
        // A state over no program would draw nothing at all.
        engine::log("ERROR: BQActionBrightness: shader %s is not registered, no flash", kColorMixShader);
        return;
    }
    if (_gameObject != nullptr) {
        _gameObject->setAnimationProgramState(state);
        _gameObject->setAnimationUniformVec3("color", kWhite);
    } else {
        target->setGLProgramState(state);
        state->setUniformVec3("color", kWhite);
    }
    // Sets the amount at once, so the new state does not wait for the first update.
    setAmount(_amountFrom);
}

void BQActionBrightness::update(float t)
{
    // From 0.2 to 1.0, a t of 0.5 gives 0.6.
    if (_active && _target != nullptr) setAmount(_amountFrom + (_amountTo - _amountFrom) * t);
}

void BQActionBrightness::setAmount(float amount)
{
    if (_gameObject != nullptr) {
        _gameObject->setAnimationUniformFloat("amount", amount);
    } else if (engine::GLProgramState* state = _target->getGLProgramState()) {
        state->setUniformFloat("amount", amount);
    }
}
