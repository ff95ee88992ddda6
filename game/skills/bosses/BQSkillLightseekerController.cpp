/*
 * Plays a small side scene with three figures and finally spawns a unit. Each start runs one step:
 * in _state 0 the chair figure drinks, in _state 1 the waiter comes, and _drinkCount decides when
 * to change over. startLightseekerIntroAnim is a separate path: it disables the owner, then
 * walkFromChair, walkDownToStairs and startLightseekerStairAnim follow one another through
 * callbacks at the end of each move. If the walker was never made, the path skips the walk and
 * still spawns the unit.
 */
#include "game/skills/bosses/BQSkillLightseekerController.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitTaunt.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kChair(134.0f, 410.0f);
const Vec2 kWaiter(64.0f, 399.0f);
const Vec2 kWalker(144.0f, 440.0f);
const Vec2 kStairsTop(100.0f, 440.0f);
const Vec2 kStairsFoot(58.0f, 406.0f);
// The moves take a duration, so the pace follows from the distance: 44 points along the top in
// 1.73 s is about 25 a second, and some 54 points down in 2.43 s about 22. Changing a place above
// changes the pace unless its time changes too.
constexpr float kWalkTime = 1.73f;
constexpr float kWalkDownTime = 2.43f;

} // namespace

// Returns null when the settings hold no map under the key or the object cannot be created, so the
// users of a figure have to expect a missing one. Missing animations do not prevent the figure.
BQGameObject* BQSkillLightseekerController::makeFigure(const char* key, const Vec2& position)
{
    const Value& settings = BQUtils::getValue(_settings, key);
    if (settings.getType() != Value::Type::MAP) {
        engine::log("ERROR: skill %s: no \"%s\"; the tavern goes without it", getId().c_str(), key);
        return nullptr;
    }
    BQGameObject* figure = BQGameObject::create(settings.asValueMap(), position);
    if (figure == nullptr) return nullptr;
    const Value& animations = BQUtils::getValue(settings.asValueMap(), "animations");
    if (animations.getType() == Value::Type::MAP) figure->initAnimations(animations.asValueMap());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToEntities(figure, 0);
    return figure;
}

bool BQSkillLightseekerController::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _drinkTimes = BQUtils::getValue(_settings, "drink_times").asInt();
    _drinkCount = 0;
    _state = 0;
    _chair.reset(makeFigure("lightseeker_chair", kChair));
    _waiter.reset(makeFigure("lightseeker_waiter", kWaiter));
    _walker.reset(makeFigure("lightseeker_dummy", kWalker));
    BQSkillCutscene::playAnimation(_chair.get(), "idle", false);
    // The walker waits unseen at its place until walkFromChair shows it; up to then the chair
    // figure stands for the same person.
    if (BQGameObject* walker = _walker.get()) walker->setVisible(false);
    _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    return true;
}

void BQSkillLightseekerController::start()
{
    BQSkill::start();
    auto done = engine::CallFunc::create(bindCallback([this] { finish(); }));
    if (_state == 0) {
        // With "drink_times" 3, starts one to three drink, the third also sets _state to 1, start
        // four brings the waiter and start five drinks again. The third drink still plays, because
        // the new state is first read at the next start.
        if (++_drinkCount == _drinkTimes) {
            _drinkCount = 0;
            _state = 1;
        }
        BQSkillTrace::record(this, "drink");
        BQGameObject* chair = _chair.get();
        if (chair == nullptr) {
            // Finishes at once, since there is no chair animation whose end could do it.
            finish();
            return;
        }
        chair->stopAllActions();
        chair->runAction(engine::Sequence::create(BQSkillCutscene::animationOf(chair, "drink"), done, nullptr));
        return;
    }
    // Reset before the waiter is looked up, so that the next start drinks again even when he is
    // missing.
    _state = 0;
    BQSkillTrace::record(this, "waiter");
    BQGameObject* waiter = _waiter.get();
    if (waiter == nullptr) {
        finish();
        return;
    }
    // Lets the waiter's chain change the chair figure: "idleEmptyGlass" begins when he has come
    // in, and "idle" returns when he has served.
    auto chairPlays = [this](const std::string& name) {
        return engine::CallFunc::create(
            bindCallback([this, name] { BQSkillCutscene::playAnimation(_chair.get(), name, false); }));
    };
    waiter->stopAllActions();
    waiter->runAction(engine::Sequence::create(
        BQSkillCutscene::animationOf(waiter, "in"), chairPlays("idleEmptyGlass"),
        BQSkillCutscene::animationOf(waiter, "serve"), chairPlays("idle"), BQSkillCutscene::animationOf(waiter, "out"),
        done, nullptr));
}

void BQSkillLightseekerController::startLightseekerIntroAnim()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "walk out");
    _owner->setEnabled(false);
    if (_taunt == nullptr) _taunt = dynamic_cast<BQSkillUnitTaunt*>(_owner->getSkill(kTauntId));
    if (_taunt == nullptr) engine::log("ERROR: skill %s: no taunt \"%s\"; no last line", getId().c_str(), kTauntId);
    // The scene runs on the owner's schedule node: a drink still playing on the chair keeps its own end.
    auto call = [this](std::function<void()> step) { return engine::CallFunc::create(bindCallback(std::move(step))); };
    auto onChair = [this](const std::string& name) {
        return engine::CallFunc::create(bindCallback([this, name] {
            BQSkillCutscene::playAnimation(_chair.get(), name, false);
        }));
    };
    BQGameObject* chair = _chair.get();
    // Made only for its length. The chair plays its own copy, and the chain on the schedule node
    // has to wait that long before the walker appears. With a stand-up of 1.2 s the walk begins 3
    // + 0.75 + 1.2 = 4.95 s after the call.
    engine::ActionInterval* standUp = BQSkillCutscene::animationOf(chair, "standUp");
    _owner->getScheduleNode()->runAction(engine::Sequence::create(
        call([this] {
            if (_taunt != nullptr) _taunt->execAction();
        }),
        engine::DelayTime::create(3.0f),
        call([this] {
            if (_taunt != nullptr) _taunt->hideTooltip();
        }),
        engine::DelayTime::create(0.75f), call([this] { BQSkillTrace::record(this, "stand up"); }),
        onChair("standUp"), engine::DelayTime::create(standUp->getDuration()), call([this] { walkFromChair(); }),
        onChair("idleOut"), nullptr));
}

void BQSkillLightseekerController::walkFromChair()
{
    BQGameObject* walker = _walker.get();
    if (walker == nullptr) {
        // Without a walker the scene goes straight to its last step, so the unit still enters the
        // battle.
        startLightseekerStairAnim();
        return;
    }
    BQSkillTrace::record(this, "walk");
    walker->setVisible(true);
    // Stays flipped for both stretches, which lead to the left, until startLightseekerStairAnim
    // turns it back.
    walker->flipX(true);
    // The animation loops without end, so it cannot be a link in a sequence. It runs beside the
    // move, and the callback at the end of the move leads to the step that stops it.
    walker->runAction(engine::RepeatForever::create(BQSkillCutscene::animationOf(walker, "walk")));
    walker->runAction(engine::Sequence::create(engine::MoveTo::create(kWalkTime, kStairsTop),
                                               engine::CallFunc::create(bindCallback([this] { walkDownToStairs(); })),
                                               nullptr));
}

void BQSkillLightseekerController::walkDownToStairs()
{
    BQGameObject* walker = _walker.get();
    if (walker == nullptr) return;
    // Removes the endless "walk" loop, which would otherwise play together with "walkDown".
    walker->stopAllActions();
    walker->runAction(engine::RepeatForever::create(BQSkillCutscene::animationOf(walker, "walkDown")));
    walker->runAction(engine::Sequence::create(engine::MoveTo::create(kWalkDownTime, kStairsFoot),
                                               engine::CallFunc::create(
                                                   bindCallback([this] { startLightseekerStairAnim(); })),
                                               nullptr));
}

void BQSkillLightseekerController::startLightseekerStairAnim()
{
    const ValueMap& entry = BQUtils::getValue(_settings, "lightseeker").asValueMap();
    const ValueMap& path = BQUtils::getValue(entry, "path").asValueMap();
    const ValueMap& position = BQUtils::getValue(entry, "position").asValueMap();
    const std::string key = BQUtils::getValue(entry, "key").asString();
    const Vec2 place(BQUtils::getValue(position, "x").asFloat(), BQUtils::getValue(position, "y").asFloat());
    const int army = _owner != nullptr ? _owner->getArmyType() : 0;
    // The spawn runs only after the climb and the delay, so the lambda takes copies; path is a
    // reference here, but its capture copies the map.
    auto spawn = engine::CallFunc::create(bindCallback([this, key, path, place, army] {
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (scene == nullptr) return;
        if (scene->spawnUnitAtPosition(key, BQUtils::getValue(path, "path").asInt(),
                                       BQUtils::getValue(path, "subpath").asInt(),
                                       BQUtils::getValue(path, "node").asInt(), army, place, 0) != nullptr) {
            BQSkillTrace::record(this, ("spawned " + key).c_str());
        } else {
            engine::log("ERROR: skill %s: no unit \"%s\" to enter the battle", getId().c_str(), key.c_str());
        }
    }));
    auto wait = engine::DelayTime::create(BQUtils::getValue(entry, "delay").asFloat());
    BQGameObject* walker = _walker.get();
    if (walker == nullptr) {
        // With no walker there is no climb to wait for: the delay alone precedes the spawn, on the
        // owner's schedule node.
        if (_owner != nullptr) _owner->getScheduleNode()->runAction(engine::Sequence::create(wait, spawn, nullptr));
        return;
    }
    walker->stopAllActions();
    walker->flipX(false);
    // The delay counts from the end of the climb: a climb of 2 s and a "delay" of 0.5 put the unit
    // on the map after 2.5 s.
    walker->runAction(engine::Sequence::create(
        engine::CallFunc::create(bindCallback([this] { BQSkillTrace::record(this, "climb down"); })),
        BQSkillCutscene::animationOf(walker, "climbDown"),
        engine::CallFunc::create(bindCallback([this] { BQSkillTrace::record(this, "climbed down"); })), wait, spawn,
        nullptr));
}
