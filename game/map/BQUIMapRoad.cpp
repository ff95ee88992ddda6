/*
 * Turns a settings map into dots along a road. drawRoad() places every usable point at once, while
 * drawRoadWithAnimationAndUnlockLevel() first builds one long sequence of waits and callbacks from
 * the sections and then runs it on the road itself. Both go through createDot(), which relies on
 * pointPosition() to reject bad indexes and entries. The sequence ends by changing the campaign's
 * status for the level and asking the running map for its flag, so the road has to stay in the
 * scene until then.
 */
#include "game/map/BQUIMapRoad.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQMapScene.h"
#include "game/progress/BQGameCampaign.h"

#include <new>
#include <string>

namespace {

const engine::ValueVector& listOf(const engine::ValueMap& map, const char* key)
{
    // Anything but a list under the key reads as an empty list, so a road without points or
    // sections simply has nothing to draw. The list is static because a reference to it is
    // returned.
    static const engine::ValueVector empty;
    const engine::Value& value = BQUtils::getValue(map, key);
    return value.getType() == engine::Value::Type::VECTOR ? value.asValueVector() : empty;
}

} // namespace

BQUIMapRoad* BQUIMapRoad::create(const engine::ValueMap& settings)
{
    auto* road = new (std::nothrow) BQUIMapRoad();
    if (road == nullptr) return nullptr;
    if (!road->initWithConfig(settings)) {
        delete road;
        return nullptr;
    }
    road->autorelease();
    return road;
}

bool BQUIMapRoad::initWithConfig(const engine::ValueMap& settings)
{
    if (!engine::Node::init()) return false;
    _settings = settings;
    return true;
}

int BQUIMapRoad::pointCount() const
{
    return static_cast<int>(listOf(_settings, "points").size());
}

bool BQUIMapRoad::pointPosition(int index, engine::Vec2& position) const
{
    const engine::ValueVector& points = listOf(_settings, "points");
    if (index < 0 || index >= static_cast<int>(points.size())) {
        engine::log("ERROR: BQUIMapRoad: no point %d among %d: its dot is skipped", index, static_cast<int>(points.size()));
        return false;
    }
    const engine::Value& point = points[index];
    // An entry that is not a map stands in for its own position here, so that the check below can
    // reject both kinds of bad entry in one place.
    const engine::Value& where =
        point.getType() == engine::Value::Type::MAP ? BQUtils::getValue(point.asValueMap(), "position") : point;
    if (point.getType() != engine::Value::Type::MAP || where.getType() != engine::Value::Type::MAP) {
        engine::log("ERROR: BQUIMapRoad: point %d has no \"position\": its dot is skipped", index);
        return false;
    }
    position = BQUtils::getVec2(where.asValueMap());
    return true;
}

engine::Sprite* BQUIMapRoad::createDot(int index)
{
    engine::Vec2 position;
    if (!pointPosition(index, position)) return nullptr;
    engine::Sprite* dot = engine::Sprite::create();
    if (dot == nullptr) return nullptr;
    dot->setPosition(position);
    addChild(dot);
    return dot;
}

void BQUIMapRoad::drawRoad()
{
    const int count = pointCount();
    for (int index = 0; index < count; ++index) {
        engine::Sprite* dot = createDot(index);
        if (dot == nullptr) continue;
        // The sprite has no picture of its own, so without the animation the dot exists but shows
        // nothing.
        if (engine::Animate* idle = BQUtils::createAnimate("mapDot_idle")) {
            dot->runAction(engine::RepeatForever::create(idle));
        }
    }
}

void BQUIMapRoad::drawRoadWithAnimationAndUnlockLevel(int level)
{
    engine::Vector<engine::FiniteTimeAction*> steps;
    const engine::ValueVector& sections = listOf(_settings, "sections");
    for (size_t number = 0; number < sections.size(); ++number) {
        const engine::Value& entry = sections[number];
        const engine::ValueMap& section =
            entry.getType() == engine::Value::Type::MAP ? entry.asValueMap() : engine::ValueMap();
        // All three keys are needed; a section lacking one adds no steps, not even its delay, and
        // the next section follows straight on.
        if (!BQUtils::hasValue(section, "delay") || !BQUtils::hasValue(section, "startPointIndex") ||
            !BQUtils::hasValue(section, "endPointIndex")) {
            engine::log("ERROR: BQUIMapRoad: section %d lacks \"delay\", \"startPointIndex\" or \"endPointIndex\": "
                        "it is skipped",
                        static_cast<int>(number));
            continue;
        }
        steps.pushBack(engine::DelayTime::create(BQUtils::getValue(section, "delay").asFloat()));
        const int first = BQUtils::getValue(section, "startPointIndex").asInt();
        const int last = BQUtils::getValue(section, "endPointIndex").asInt();
        // The end index is included: a section from 3 to 5 draws three dots, the last one 0.9 s
        // after the section's delay. A start beyond the end draws none.
        for (int index = first; index <= last; ++index) {
            engine::Vec2 unused;
            // The point is checked while the sequence is built, so a bad one costs neither a pause
            // nor a sound.
            if (!pointPosition(index, unused)) continue;
            steps.pushBack(engine::DelayTime::create(kDotInterval));
            steps.pushBack(engine::CallFunc::create([this, index] {
                if (engine::Sprite* dot = createDot(index)) {
                    if (engine::Animate* run = BQUtils::createAnimate("mapDot_run")) dot->runAction(run);
                }
                BQGameSoundEngine::getInstance()->playSound("map_dots");
            }));
        }
        const engine::Value& wake = BQUtils::getValue(section, "trigger_deco_anim");
        if (wake.getType() == engine::Value::Type::VECTOR) {
            // The callback runs much later, so it gets its own copy of the list.
            const engine::ValueVector entries = wake.asValueVector();
            steps.pushBack(engine::DelayTime::create(kDecorationWait));
            steps.pushBack(engine::CallFunc::create([this, entries] { wakeDecorations(entries); }));
        }
    }
    // Added after the loop whatever the sections held: with no usable section the level opens at
    // once. The status is set before the flag is requested, and it is set even when no map is
    // running.
    steps.pushBack(engine::CallFunc::create([level] {
        BQGameCampaign::getInstance()->setLevelStatus(level, BQGameCampaign::kNew);
        if (BQMapScene* map = BQMapScene::getRunning()) map->addFlagForLevel(level);
    }));
    runAction(engine::Sequence::create(steps));
}

void BQUIMapRoad::wakeDecorations(const engine::ValueVector& entries)
{
    BQMapScene* map = BQMapScene::getRunning();
    for (const engine::Value& entry : entries) {
        // An entry that is not a map yields an empty name and normally ends in the log line below,
        // without stopping the entries after it.
        const engine::ValueMap& wake =
            entry.getType() == engine::Value::Type::MAP ? entry.asValueMap() : engine::ValueMap();
        const std::string name = BQUtils::getValue(wake, "object").asString();
        const std::string animation = BQUtils::getValue(wake, "animation").asString();
        BQGameObject* object = map != nullptr ? map->getMapObjectByName(name) : nullptr;
        if (object == nullptr) {
            engine::log("ERROR: BQUIMapRoad: no map object \"%s\" to wake", name.c_str());
            continue;
        }
        // The object's running animation is stopped first, since it would keep changing the frame
        // under the new one.
        object->stopAllActions();
        object->setAnimationFrame(animation, 0);
        object->runAction(BQUtils::createAnimateStep(object, animation, name));
    }
}
