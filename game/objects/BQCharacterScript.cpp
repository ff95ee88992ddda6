/*
 * Builds a character's script step by step and runs it as one sequence. The chained methods append
 * actions to _steps in call order, and nothing plays until run hands the list to the character.
 * The static helpers act on the character at once, outside any script, so a loop started there
 * plays beside the sequence.
 */
#include "game/objects/BQCharacterScript.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCOTouch.h"
#include "game/progress/BQGameAchievements.h"

#include <set>

using engine::Value;
using engine::ValueMap;

BQCharacterScript& BQCharacterScript::animate(const std::string& name)
{
    _steps.pushBack(BQUtils::createAnimateStep(_character, name, _character->getKey()));
    return *this;
}

BQCharacterScript& BQCharacterScript::wait(float seconds)
{
    _steps.pushBack(engine::DelayTime::create(seconds));
    return *this;
}

BQCharacterScript& BQCharacterScript::waitBetween(float min, float max)
{
    // The length is fixed here, while the script is built; a script that should vary between turns
    // has to be built anew for each.
    return wait(BQUtils::randomUniform(min, max, BQRandom::Stream::Presentation));
}

BQCharacterScript& BQCharacterScript::call(const std::function<void()>& step)
{
    _steps.pushBack(engine::CallFunc::create(step));
    return *this;
}

BQCharacterScript& BQCharacterScript::openTouch()
{
    // The step holds the character's pointer and not this builder, which may be gone before the
    // step runs.
    BQCOTouch* character = _character;
    return call([character] { character->setTouchEnabled(true); });
}

BQCharacterScript& BQCharacterScript::closeTouch()
{
    BQCOTouch* character = _character;
    return call([character] { character->setTouchEnabled(false); });
}

BQCharacterScript& BQCharacterScript::step(engine::FiniteTimeAction* action)
{
    // A null action is left out, so an optional step needs no test by the caller.
    if (action != nullptr) _steps.pushBack(action);
    return *this;
}

BQCharacterScript& BQCharacterScript::touchAchievement()
{
    BQCOTouch* character = _character;
    return call([character] { character->addAchievementProgressFromSettings("achievements_on_touch"); });
}

BQCharacterScript& BQCharacterScript::remove()
{
    // Belongs at the end of a script: steps after the removal would have no running character to
    // act on.
    _steps.pushBack(engine::RemoveSelf::create(true));
    return *this;
}

void BQCharacterScript::run()
{
    if (_steps.empty()) return;
    _character->runAction(engine::Sequence::create(_steps));
    // Leaves the builder empty, so a second run does not replay the same steps.
    _steps.clear();
}

void BQCharacterScript::loop(BQCOTouch* character, const std::string& name, int tag)
{
    engine::ActionInterval* once = character->createAnimate(name);
    if (once == nullptr) return;
    engine::RepeatForever* forever = engine::RepeatForever::create(once);
    // -1 stands for no tag here; give another number when the loop must be found and stopped by
    // tag.
    if (tag != -1) forever->setTag(tag);
    character->runAction(forever);
}

void BQCharacterScript::showStill(BQCOTouch* character, const std::string& name)
{
    character->setAnimationFrame(name, 0);
}

void BQCharacterScript::playDescription(BQCOTouch* character, const std::string& key)
{
    const Value& description = BQUtils::getValue(character->getSettings(), key);
    // Only a map counts as a description; a value of another type is treated like a missing one.
    if (description.getType() == Value::Type::MAP) {
        character->playSounds(description.asValueMap());
        return;
    }
    static std::set<std::string> noted;
    const std::string what = BQCommonObject::className(character) + " " + key;
    if (noted.insert(what).second) engine::log("%s: no sound description \"%s\": it plays nothing there",
                                                BQCommonObject::className(character).c_str(), key.c_str());
}

void BQCharacterScript::playSound(BQCOTouch* character, const std::string& id, float delay, bool loop)
{
    ValueMap description{{"id", Value(id)}};
    // Left out at 0 because playSounds turns a present "delay", even 0, into a delayed action
    // instead of playing at once.
    if (delay > 0.0f) description["delay"] = Value(delay);
    if (loop) description["loop"] = Value(true);
    character->playSounds(description);
}

void BQCharacterScript::addProgress(int index, int amount)
{
    BQGameAchievements::getInstance()->addProgress(index, amount);
}

void BQCharacterScript::face(BQCOTouch* character, const engine::Vec2& destination)
{
    character->flipX(destination.x < character->getPositionX());
}
