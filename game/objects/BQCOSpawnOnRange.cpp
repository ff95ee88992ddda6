/*
 * Predicts where the target will be on its road and scatters objects on three ellipses round that
 * point. init calls spawnAll at once or after a delay; it splits the level's count over the rings,
 * and spawnRing draws the positions straight away but leaves the placing to delayed callbacks.
 * Those run as actions of this object, so the removal time kRemoval must stay above the longest
 * wait, kMaxWait: 2.5 s against 2 s.
 */
#include "game/objects/BQCOSpawnOnRange.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectFactory.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// One ellipse: its share of the spawns (the three add up to 1), what the range is divided by for
// its radius, and the degrees between neighbours.
struct Ring {
    double share;
    float divisor;
    int angleStep;
};

constexpr Ring kRings[] = {{0.2, 3.0f, 106}, {0.3, 1.5f, 84}, {0.5, 1.0f, 48}};
constexpr float kMaxWait = 2.0f;
constexpr float kNearChance = 0.75f;
constexpr float kExtraTurnChance = 0.25f;

} // namespace

bool BQCOSpawnOnRange::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        setAnimationFrame("run", 0);
        runAction(animateStep("run"));
    }
    if (!BQUtils::hasValue(_settings, "delay")) {
        spawnAll();
    } else {
        runAction(BQUtils::delayedCallback([this] { spawnAll(); }, BQUtils::getValue(_settings, "delay").asFloat()));
    }
    return true;
}

void BQCOSpawnOnRange::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    // spawnAll relies on this value; while it is 0 the rings stay empty.
    _spawns = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "spawns"));
}

// Each ring is rounded by itself, so the sum may differ from the total: 10 spawns give 2, 3 and 5,
// but 3 give 1, 1 and 2.
int BQCOSpawnOnRange::ringCount(int spawns, int ring)
{
    // Halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
    return static_cast<int>(std::nearbyint(static_cast<double>(spawns) * kRings[ring].share));
}

void BQCOSpawnOnRange::spawnAll()
{
    // Queued before the checks, so the object also goes when there is nothing to place.
    runAction(BQUtils::delayedCallback([this] { removeFromParentAndCleanup(true); }, kRemoval));
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_target == nullptr || scene == nullptr) {
        engine::log("BQCOSpawnOnRange: no target: nothing placed");
        return;
    }
    // Must precede getPathDataAhead, so that the node read is the one for this look-ahead.
    _target->refresh(kLookAhead);
    const bqDataPath ahead = _target->getPathDataAhead();
    if (ahead.pathIndex < 0 || ahead.nodeIndex < 0) {
        engine::log("BQCOSpawnOnRange: the target stands on no path: nothing placed");
        return;
    }
    // The centre is taken on subpath 0, whichever subpath the target walks on.
    const Vec2 centre = scene->getPathNodePosition(ahead.pathIndex, 0, ahead.nodeIndex);
    const int range = BQUtils::getValue(_settings, "range").asInt();
    const int offset = BQUtils::getValue(_settings, "offset").asInt();
    // A range of 90 gives radii of 30, 60 and 90, before the random spread.
    spawnRing(centre, ringCount(_spawns, 0), range / 3, offset, kRings[0].angleStep);
    spawnRing(centre, ringCount(_spawns, 1), static_cast<int>(static_cast<float>(range) / kRings[1].divisor), offset,
              kRings[1].angleStep);
    spawnRing(centre, ringCount(_spawns, 2), range, offset, kRings[2].angleStep);
}

void BQCOSpawnOnRange::spawnRing(const Vec2& centre, int count, int radius, int offset, int angleStep)
{
    // A random turn per ring keeps the three from lining up the same way each time.
    int angle = BQUtils::randomInt(-15, 15);
    for (int index = 0; index < count; ++index) {
        int distance = radius;
        // About three in four objects leave the exact ellipse, from 5 inside it to offset outside;
        // the rest stay on it.
        if (BQUtils::random01() < kNearChance) distance = radius + BQUtils::randomInt(-5, offset);
        // One half-axis is 0.7 of the other, cut to a whole number: a distance of 61 goes with 42.
        // This flattens the ring.
        const Vec2 position =
            BQUtils::getPointOnEllipse(angle, static_cast<int>(static_cast<float>(distance) * 0.7f), distance, centre);
        runAction(BQUtils::delayedCallback([this, position] { spawnObjectAt(position); },
                                           BQUtils::randomUniform(0.0f, kMaxWait)));
        // The angle isn't wrapped at 360. With a step of 48 and no extra turns the ninth object
        // lies at 384, 24 degrees past the first, so further rounds fall into the gaps.
        angle += angleStep;
        if (BQUtils::random01() < kExtraTurnChance) angle += 5;
    }
}

void BQCOSpawnOnRange::spawnObjectAt(const Vec2& position)
{
    const Value& object = BQUtils::getValue(_settings, "object");
    ValueMap description;
    if (object.getType() == Value::Type::MAP) {
        description = object.asValueMap();
    } else if (object.getType() == Value::Type::VECTOR && !object.asValueVector().empty()) {
        const engine::ValueVector& list = object.asValueVector();
        // A list gives one random entry per position, so the rings are a mixture of its
        // descriptions.
        const Value& entry = list[static_cast<std::size_t>(BQUtils::randomInt(0, static_cast<int>(list.size()) - 1))];
        if (entry.getType() == Value::Type::MAP) description = entry.asValueMap();
    }
    // Catches a missing "object", an empty list, a picked entry that isn't a map and an empty map
    // alike.
    if (description.empty()) {
        static bool logged = false;
        if (!logged) engine::log("BQCOSpawnOnRange: \"object\" is neither a map nor a list of maps: nothing placed");
        logged = true;
        return;
    }
    ValueMap merged = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
    BQCommonObject* placed = BQCommonObjectFactory::getInstance()->create(merged, position, nullptr, nullptr);
    // The scale and the flip below use the object directly, so null has to leave here.
    if (placed == nullptr) return;
    if (BQUtils::hasValue(_settings, "scale_object")) {
        // "scale_object" is the other end of a range that ends at full size: 0.8 gives a scale
        // between 0.8 and 1.
        placed->setScale(BQUtils::randomUniform(BQUtils::getValue(_settings, "scale_object").asFloat(), 1.0f));
    }
    if (BQUtils::getValue(_settings, "flip_object").asBool() && BQUtils::random01() < 0.5f) placed->flipX(true);
    BQCommonObject::placeOrDiscard(placed, BQUtils::getGameplayLayer(BQUtils::getValue(description, "layer").asString()),
                                   0, "BQCOSpawnOnRange");
}
