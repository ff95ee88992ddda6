/*
 * Lays a row of objects along a road, starting from the node found for its own position. init
 * calls spawnObjects at once or after a delay; that method fixes the start node, direction and
 * positions in one pass and queues a delayed callback for each later step, so only the placing is
 * spread over time. Those callbacks are actions of this object, which therefore has to outlive
 * them: scheduleRemoval comes last and gets the number of steps taken to time the fade and the
 * removal. _settings, _object and _start carry the data between the methods.
 */
#include "game/objects/BQCOSpawnOnPath.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <cmath>
#include <cstdlib>

#include <algorithm>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kReach = 10.0f;
constexpr float kDefaultRemoval = 0.5f;
constexpr float kAfterRun = 0.5f;
// Without a "random_offset" map both axes are shifted by 0 to 8, so the default scatter leans one
// way and isn't centred on the node.
constexpr float kDefaultOffset = 8.0f;

// Null stands for a missing key as well as for a value of another type, so callers need one test
// only. The pointer leads to the stored value: don't use it once that entry has been replaced.
const ValueMap* mapAt(const ValueMap& map, const std::string& key)
{
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

// The "min" and "max" of the axis' map, when both are there.
bool bounds(const ValueMap& offset, const char* axis, float& low, float& high)
{
    // low and high are written only when both bounds exist. They are read as whole numbers, so a
    // fraction in the settings has no effect.
    const ValueMap* range = mapAt(offset, axis);
    if (range == nullptr || !BQUtils::hasValue(*range, "min") || !BQUtils::hasValue(*range, "max")) return false;
    low = static_cast<float>(BQUtils::getValue(*range, "min").asInt());
    high = static_cast<float>(BQUtils::getValue(*range, "max").asInt());
    return true;
}

} // namespace

bool BQCOSpawnOnPath::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // settings is moved away here; from this line on only _settings may be read.
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _spawnType = BQUtils::getValue(_settings, "spawn_type").asInt();
    // Starting at 2 makes the first sidestep of spawn type 1 go to subpath 1.
    _alternation = 2;
    if (const ValueMap* animations = mapAt(_settings, "animations")) {
        initAnimations(*animations);
        setAnimationFrame("run", 0);
        runAction(animateStep("run"));
    }
    if (!BQUtils::hasValue(_settings, "delay")) {
        spawnObjects(position);
    } else {
        // The position is captured by value because the parameter is gone when the callback runs.
        runAction(BQUtils::delayedCallback([this, position] { spawnObjects(position); },
                                           BQUtils::getValue(_settings, "delay").asFloat()));
    }
    return true;
}

bqDataPath BQCOSpawnOnPath::findStartNode(const Vec2& position) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return bqDataPath();
    if (!BQUtils::getValue(_settings, "use_target_path").asBool()) {
        // Here the search isn't tied to one road; the branch below asks only about the road the
        // target is on.
        return scene->findNearestPathNode(position, kReach, false, 1, false, true);
    }
    if (_target == nullptr) {
        engine::log("BQCOSpawnOnPath: \"use_target_path\" without a target: no start node");
        return bqDataPath();
    }
    bqDataPath nearest;
    bool found = false;
    const bqDataPath within = scene->findNearestNodeOnPath(position, _target->getPathData().pathIndex, kReach, false,
                                                           1, false, nearest, found, true);
    // The direct result wins and "nearest" is the fallback, used only when the search sets found.
    // With neither, the negative indexes make spawnObjects place nothing.
    if (within.nodeIndex >= 0) return within;
    return found ? nearest : bqDataPath();
}

// Call it only after _start is set, since the reference may be its node. A derived direction is 1
// or 2; going both ways, 0, has to come from "path_direction". With target node 12 and reference
// 20 the result is 2, backwards; equal nodes give 1.
int BQCOSpawnOnPath::getPathDirection() const
{
    if (!BQUtils::getValue(_settings, "use_target_direction").asBool()) {
        return BQUtils::getValue(_settings, "path_direction").asInt();
    }
    const int reference = BQUtils::getValue(_settings, "use_target_path").asBool()
                              ? _start.nodeIndex
                              : BQUtils::getValue(_settings, "caster_road_node").asInt();
    return BQUtils::getValue(_settings, "target_road_node").asInt() < reference ? 2 : 1;
}

// Starting from 0, type 3 stays on 0, type 2 gives 1, 2, 0, type 1 gives 1, 0, 2, 0, and the other
// types give 2, 1, 0. Type 1 keeps its last side in _alternation, so calling this has an effect
// beyond the returned value.
int BQCOSpawnOnPath::nextSubpath(int subpath)
{
    switch (_spawnType) {
    case 3:
        return 0;
    case 2:
        return (subpath + 1) % 3;
    case 1:
        if (subpath != 0) return 0;
        _alternation = _alternation == 1 ? 2 : 1;
        return _alternation;
    default:
        // Adding 2 modulo 3 is one step back without a negative remainder: 0 becomes 2.
        return (subpath + 2) % 3;
    }
}

void BQCOSpawnOnPath::spawnObjects(const Vec2& position)
{
    _stepsTaken = 0;
    _start = findStartNode(position);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _start.pathIndex < 0 || _start.subPathIndex < 0 || _start.nodeIndex < 0) {
        // Nothing to place: it goes as after a spawn of no steps.
        scheduleRemoval(0, 0.0f);
        return;
    }
    // Kept in a member because the delayed callbacks read it long after this method has returned.
    _object = BQUtils::getValue(_settings, "object");
    const int steps = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "max_objects"));
    const int gap = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "nodes_between_objects"));
    const int direction = getPathDirection();
    int offset = BQUtils::getValue(_settings, "start_nodes_offset").asInt();
    // The offset points along the walk: 3 means node + 3 forwards and node - 3 backwards. Going
    // both ways it keeps its sign, so a positive one puts the first object on the forward side.
    if (direction == 2) offset = -offset;
    const float stepDelay = BQUtils::getValue(_settings, "delay_between_objects").asFloat();
    const bool skipFirst = BQUtils::getValue(_settings, "exclude_first_position").asBool();
    bool forward = direction == 0 || direction == 1;
    bool backward = direction == 0 || direction == 2;
    const int path = _start.pathIndex;
    const int node = _start.nodeIndex;
    // Legality is asked for the path and node only; the subpath plays no part.
    auto legal = [scene, path](int index) { return !scene->isPathNodeIllegal(path, index, true); };

    int taken = 0;
    int subpath = 0;
    int distance = 0;
    if (steps >= 1 && legal(node + offset)) {
        // The first object stands exactly on its node, on the start's own subpath, with no random
        // shift. Leaving it out still uses up a step, so 5 steps then place at most 4 times per
        // side.
        if (!skipFirst) spawnObjectsAt(scene->getPathNodePosition(path, _start.subPathIndex, node + offset));
        subpath = nextSubpath(subpath);
        // Distances count from the start node, not from the first object. With offset 2 and gap 3,
        // forwards gives node + 2, + 5, + 8; both ways gives + 2 first, then + 5 and - 5 together,
        // which share one step, one wait and one subpath.
        distance = std::abs(offset) + gap;
        for (taken = 1; taken < steps; ++taken) {
            const bool ahead = forward && legal(node + distance);
            const bool behind = backward && legal(node - distance);
            if (!ahead && !behind) break;
            const float wait = stepDelay * static_cast<float>(taken);
            for (const auto& [go, index] : {std::pair<bool, int>{ahead, node + distance}, {behind, node - distance}}) {
                if (!go) continue;
                bqDataPath at;
                at.pathIndex = path;
                at.subPathIndex = subpath;
                at.nodeIndex = index;
                // The random shift is drawn now and the spot copied into the callback, so later
                // changes to _start can't move it.
                const Vec2 spot = getSpawnPosition(at);
                runAction(BQUtils::delayedCallback([this, spot] { spawnObjectsAt(spot); }, wait));
            }
            subpath = nextSubpath(subpath);
            // A side that met an illegal node stays closed, so the row doesn't resume beyond it.
            // Only the nodes landed on are tested, not those skipped by the gap.
            forward = ahead;
            backward = behind;
            distance += gap;
        }
    }
    _stepsTaken = taken;
    scheduleRemoval(taken, stepDelay);
}

// Five steps 0.1 apart give 0.5 s, while the last callback runs at 0.4 s. A "run" of 1.2 s is
// longer and sets the removal to 1.7 s; one of 0.3 s is ignored, and the default of 0.5 s makes it
// 1.0 s.
void BQCOSpawnOnPath::scheduleRemoval(int stepsTaken, float stepDelay)
{
    float removal = stepDelay * static_cast<float>(stepsTaken);
    // This animation is made only to learn its duration; the one on screen was started in init.
    engine::ActionInterval* run = mapAt(_settings, "animations") != nullptr ? createAnimate("run") : nullptr;
    if (run != nullptr && (stepsTaken == 0 || run->getDuration() > removal)) {
        removal = run->getDuration() + kAfterRun;
    } else {
        removal += BQUtils::getFloat(_settings, "delay_to_remove", kDefaultRemoval);
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(removal),
                                       BQFadeOut::create(BQUtils::getValue(_settings, "fade_out").asFloat()),
                                       engine::RemoveSelf::create(true), nullptr));
    if (BQUtils::hasValue(_settings, "fadeout_sound")) {
        const float fade = BQUtils::getValue(_settings, "fadeout_sound").asFloat();
        // The sound fade is timed to end as the visual fade begins: removal 1.7 and fade 0.5 start
        // it at 1.2 s. The max covers a fade longer than the wait, which then starts at once.
        runAction(engine::Sequence::create(engine::DelayTime::create(std::max(0.0f, removal - fade)),
                                           BQActionSoundFadeOut::create(getLoopSoundId(), fade), nullptr));
    }
}

Vec2 BQCOSpawnOnPath::getSpawnPosition(const bqDataPath& node) const
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    Vec2 position = scene != nullptr ? scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex)
                                     : Vec2();
    if (BQUtils::getValue(_settings, "without_offset").asBool()) return position;
    if (const ValueMap* offset = mapAt(_settings, "random_offset")) {
        float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        // One missing bound on either axis drops the shift on both. The static flag is shared by
        // all objects of this class, so the log gets a single line and not one per step.
        if (!bounds(*offset, "x", xMin, xMax) || !bounds(*offset, "y", yMin, yMax)) {
            static bool logged = false;
            if (!logged) engine::log("BQCOSpawnOnPath: \"random_offset\" lacks one of its bounds: no offset");
            logged = true;
            return position;
        }
        // Truncation keeps configured shifts whole and pulls them towards zero: -3.7 becomes -3.
        position.x += std::trunc(BQUtils::randomFloat(xMin, xMax));
        position.y += std::trunc(BQUtils::randomFloat(yMin, yMax));
        return position;
    }
    position.x += BQUtils::randomFloat(0.0f, kDefaultOffset);
    position.y += BQUtils::randomFloat(0.0f, kDefaultOffset);
    return position;
}

void BQCOSpawnOnPath::spawnObjectsAt(const Vec2& position)
{
    if (_object.getType() == Value::Type::MAP) {
        spawnObject(position, _object.asValueMap());
    } else if (_object.getType() == Value::Type::VECTOR) {
        // A list places each of its maps at the same spot, not one picked from them; other entries
        // are skipped silently.
        for (const Value& entry : _object.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) spawnObject(position, entry.asValueMap());
        }
    } else {
        static bool logged = false;
        if (!logged) engine::log("BQCOSpawnOnPath: \"object\" is neither a map nor a list: nothing placed");
        logged = true;
    }
}

void BQCOSpawnOnPath::spawnObject(const Vec2& position, const ValueMap& description)
{
    // A working copy, because "layer" may be overwritten below while the original in _object has
    // to serve the later steps unchanged.
    ValueMap placed = description;
    ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(placed, _level);
    const ValueMap* animations = mapAt(merged, "animations");
    if (BQUtils::getValue(merged, "random_animation_file").asBool() && animations != nullptr) {
        const Value& files = BQUtils::getValue(*animations, "animations_file");
        if (files.getType() == Value::Type::VECTOR && !files.asValueVector().empty()) {
            // One index picks both the file and its layer, so the two lists must be in the same
            // order. A shorter layer list leaves "layer" as it was.
            const int pick = BQUtils::randomInt(0, static_cast<int>(files.asValueVector().size()) - 1);
            const Value& layers = BQUtils::getValue(*animations, "animations_layers");
            ValueMap chosen = *animations;
            chosen["animations_file"] = Value(files.asValueVector()[static_cast<std::size_t>(pick)].asString());
            if (layers.getType() == Value::Type::VECTOR &&
                pick < static_cast<int>(layers.asValueVector().size())) {
                placed["layer"] = Value(layers.asValueVector()[static_cast<std::size_t>(pick)].asString());
            }
            // Has to come last: animations and files both point into the entry replaced here.
            merged["animations"] = Value(chosen);
        }
    }
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(merged, position, nullptr, nullptr);
    // The layer is read from placed, not from merged, since the random pick wrote it there.
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(placed, "layer").asString()), 0,
                                   "BQCOSpawnOnPath");
}
