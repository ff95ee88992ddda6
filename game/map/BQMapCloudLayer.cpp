/*
 * Builds the map's weather once the scene transition has finished, from the fixed tables and
 * numbers below and from the "clouds" list of the map settings. No per-frame update is involved:
 * each moving node runs a short action sequence whose last step calls back into the layer, and
 * that call puts the node back at its starting point and starts the next round. The shadows share
 * one parent node and move as a group, while each wisp runs its own loop. A sprite whose frame
 * cannot be made is left out and the rest is still built.
 */
#include "game/map/BQMapCloudLayer.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <new>

namespace {

const char* const kShadowFrame = "cloud_shadow.png";
const char* const kEffectFrame = "cloud_effect.png";

// Position is relative to the shadows' parent node, not to the map; scale applies to both axes.
struct Shadow {
    float x;
    float y;
    float scale;
};

// Moving the parent carries the whole pattern. The shadow at (-898, -25) begins a crossing at (382
// - 898, 1676 - 25) = (-516, 1651) and ends it at (2472, -2374). The table must hold exactly
// kShadowCount rows: more would not compile, fewer would leave shadows of scale 0.
const Shadow kShadows[BQMapCloudLayer::kShadowCount] = {
    {0, 0, 0.95f},        {-898, -25, 0.83f},    {-2110, 10, 0.69f},   {-610, 336, 0.69f},
    {-448, 629, 0.69f},   {-873, 695, 1.0f},     {-1222, 698, 0.53f},  {-2116, 499, 0.69f},
    {-686, 1074, 0.53f},  {-2236, 907, 0.53f},   {-2194, 1575, 0.84f}, {-1722, 519, 0.73f},
    {-1782, 695, 0.55f},  {-1844, 316, 0.66f},   {-1884, 886, 0.69f},  {-1910, 1010, 0.8f},
};

// The streams along the top and bottom edges: 8 wisps 400 apart, 80 points a second.
constexpr int kAcrossCount = 8;
constexpr float kAcrossLoop = 30.0f;
// The streams down the left and right edges: 5 wisps, rotated to flow downwards.
constexpr int kDownCount = 5;
// The side path is 1837 + 400 = 2237 points long, so 28 s keeps these wisps at about 80 points a
// second too.
constexpr float kDownLoop = 28.0f;
constexpr float kSpacing = 400.0f;

// Tests only that the keys are there, not the type of their values; an empty list of keys passes.
bool hasKeys(const engine::ValueMap& map, std::initializer_list<const char*> keys)
{
    return std::all_of(keys.begin(), keys.end(), [&map](const char* key) { return map.count(key) != 0; });
}

// The type is tested first, so the value is read as a map only when it is one.
bool isMapWithKeys(const engine::Value& value, std::initializer_list<const char*> keys)
{
    return value.getType() == engine::Value::Type::MAP && hasKeys(value.asValueMap(), keys);
}

} // namespace

BQMapCloudLayer* BQMapCloudLayer::create()
{
    auto* layer = new (std::nothrow) BQMapCloudLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // The caller does not own the result: it must add the layer to a parent or retain it.
    layer->autorelease();
    return layer;
}

bool BQMapCloudLayer::init()
{
    return engine::Layer::init();
}

engine::Vec2 BQMapCloudLayer::getShadowsStart()
{
    return engine::Vec2(382.0f, 1676.0f);
}

engine::Vec2 BQMapCloudLayer::getShadowsEnd()
{
    // The crossing runs 2988 points right and 4025 down, about 5013 in all, which over
    // kCrossingTime is roughly 72 points a second. Changing either point or the time changes that
    // speed.
    return engine::Vec2(3370.0f, -2349.0f);
}

// Each call adds a complete set of weather, so it must come once per layer.
void BQMapCloudLayer::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    createCloudShadows();
    createClouds();
    createCloudEffects();
}

void BQMapCloudLayer::createCloudShadows()
{
    _shadowsNode = engine::Node::create();
    if (_shadowsNode == nullptr) return;
    // First child: everything else of the weather draws above the shadows.
    addChild(_shadowsNode);
    for (const Shadow& shadow : kShadows) addCloudShadow(engine::Vec2(shadow.x, shadow.y), shadow.scale);
    moveCloudShadows();
}

void BQMapCloudLayer::addCloudShadow(const engine::Vec2& position, float scale)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(kShadowFrame);
    if (sprite == nullptr) return;
    sprite->setPosition(position);
    sprite->setScale(scale);
    _shadowsNode->addChild(sprite);
}

// Needs _shadowsNode, which createCloudShadows() checks before the first call. The group waits out
// its pause at the end point and jumps back only when the next round begins, so a round lasts 85
// to 100 s.
void BQMapCloudLayer::moveCloudShadows()
{
    _shadowsNode->setPosition(getShadowsStart());
    const float pause = BQUtils::randomUniform(kPauseMin, kPauseMax, BQRandom::Stream::Presentation);
    _shadowsNode->runAction(engine::Sequence::create(engine::MoveTo::create(kCrossingTime, getShadowsEnd()),
                                                     engine::DelayTime::create(pause),
                                                     engine::CallFunc::create([this] { moveCloudShadows(); }), nullptr));
}

void BQMapCloudLayer::createClouds()
{
    // Held in a local for the whole function, so that anything below that refers into the settings
    // stays valid through the loop.
    const engine::Value settings = BQUtils::getMetagameSettings("map");
    if (settings.getType() != engine::Value::Type::MAP) return;
    const engine::Value& clouds = BQUtils::getValue(settings.asValueMap(), "clouds");
    if (clouds.getType() != engine::Value::Type::VECTOR) return;
    for (const engine::Value& entry : clouds.asValueVector()) {
        // The order matters: the inner maps are fetched with at() only after the first test has
        // shown that "position" and "scale" exist.
        const bool complete = isMapWithKeys(entry, {"frame", "position", "scale"}) &&
                              isMapWithKeys(entry.asValueMap().at("position"), {"x", "y"}) &&
                              isMapWithKeys(entry.asValueMap().at("scale"), {"x", "y"});
        if (!complete) {
            engine::log("ERROR: BQMapCloudLayer: a \"clouds\" entry lacks \"frame\", \"position\" or \"scale\"; "
                        "skipped");
            // A bad entry costs only its own cloud; the entries after it are still built.
            continue;
        }
        const engine::ValueMap& cloud = entry.asValueMap();
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(cloud.at("frame").asString());
        if (sprite == nullptr) continue;
        sprite->setPosition(BQUtils::getVec2(cloud.at("position").asValueMap()));
        const engine::Vec2 scale = BQUtils::getVec2(cloud.at("scale").asValueMap());
        sprite->setScaleX(scale.x);
        sprite->setScaleY(scale.y);
        addChild(sprite);
    }
}

void BQMapCloudLayer::createCloudEffects()
{
    for (int i = 0; i < kAcrossCount; ++i) {
        const float x = 2000.0f - kSpacing * i;
        // The first leg is shorter the nearer a wisp starts to the end at x = -400, at 1600 / 20 =
        // 80 points a second, the same as the loop. The wisp at 2000 needs 2400 * 20 / 1600 = 30
        // s, a full loop; the next, at 1600, needs 25 s.
        const float first = (x + 400.0f) * 20.0f / 1600.0f;
        addCloudEffect(engine::Vec2(x, 1667.0f), engine::Vec2(-400.0f, 1667.0f), engine::Vec2(2000.0f, 1667.0f), 0.0f,
                       first, kAcrossLoop);
        addCloudEffect(engine::Vec2(x, 0.0f), engine::Vec2(-400.0f, 0.0f), engine::Vec2(2000.0f, 0.0f), 0.0f, first,
                       kAcrossLoop);
    }
    for (int i = 0; i < kDownCount; ++i) {
        const float y = 1837.0f - kSpacing * i;
        // For y = 1837 this gives 2237 * 18 / 1637, about 24.6 s, and for the last wisp, at y =
        // 237, about 7 s. The first leg thus runs at about 91 points a second, a little faster
        // than the later rounds.
        const float first = (y + 400.0f) * 18.0f / 1637.0f;
        addCloudEffect(engine::Vec2(-10.0f, y), engine::Vec2(-10.0f, -400.0f), engine::Vec2(-10.0f, 1837.0f), -90.0f,
                       first, kDownLoop);
        addCloudEffect(engine::Vec2(2670.0f, y), engine::Vec2(2670.0f, -400.0f), engine::Vec2(2670.0f, 1837.0f),
                       -90.0f, first, kDownLoop);
    }
}

// The wisp goes from start to end once in firstDuration, then from restart to end in loopDuration
// each time. Only the first leg depends on where the wisp was placed.
void BQMapCloudLayer::addCloudEffect(const engine::Vec2& start, const engine::Vec2& end, const engine::Vec2& restart,
                                     float rotation, float firstDuration, float loopDuration)
{
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(kEffectFrame);
    if (sprite == nullptr) return;
    sprite->setPosition(start);
    sprite->setRotation(rotation);
    addChild(sprite);
    // The last wisps of the long streams start at or past the end: their first move is over at once.
    const float first = std::max(firstDuration, 0.0f);
    // The closure keeps its own copies of restart and end: the arguments are temporaries of
    // createCloudEffects(), long gone when the move ends.
    sprite->runAction(engine::Sequence::createWithTwoActions(
        engine::MoveTo::create(first, end), engine::CallFunc::create([this, sprite, restart, end, loopDuration] {
            restartCloudEffect(sprite, restart, end, loopDuration);
        })));
}

void BQMapCloudLayer::restartCloudEffect(engine::Node* sprite, const engine::Vec2& restart, const engine::Vec2& end,
                                         float duration)
{
    sprite->stopAllActions();
    sprite->setPosition(restart);
    // Each round is started by the last step of the one before, after a full move, so the calls do
    // not pile up on the stack.
    sprite->runAction(engine::Sequence::createWithTwoActions(
        engine::MoveTo::create(duration, end), engine::CallFunc::create([this, sprite, restart, end, duration] {
            restartCloudEffect(sprite, restart, end, duration);
        })));
}
