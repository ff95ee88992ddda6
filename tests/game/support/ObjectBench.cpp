/*
 * Fills a level with small sprites, animations and settings of its own, then makes, places, taps
 * and watches level objects in it. Objects go from a settings map through the factory to the layer
 * that the map names. Taps turn a map point into world and then view coordinates before they reach
 * the window's view. The query helpers read the scene's layers, its listeners and the recorded
 * sounds without changing them.
 */
#include "tests/game/support/ObjectBench.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec4.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace bqtest {

namespace {

// The view point (y down) over which a world point shows.
Vec2 toView(const Vec2& world)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Mat4 transform;
    director->getGLToClipTransform(&transform);
    engine::Vec4 clip;
    transform.transformVector(engine::Vec4(world.x, world.y, 0.0f, 1.0f), &clip);
    const engine::Size& size = director->getOpenGLView()->getDesignResolutionSize();
    // Dividing by w gives -1 to 1 across the screen; x is shifted to 0 to 1, and y is also flipped
    // because view points run downwards. On a 1024 x 768 design, clip (0, 0) becomes (512, 384)
    // and clip (-1, 1) becomes the top left corner (0, 0). No viewport offset or scale is added,
    // so the result is in design units.
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (1.0f - clip.y / clip.w) * 0.5f * size.height);
}

} // namespace

void ObjectBench::SetUp()
{
    SkillBench::SetUp();
    std::vector<SheetFrame> frames{{"bench_spark.png", 8, 8, 0xFF0000FF},
                                   {"bench_crater.png", 16, 8, 0x503020FF},
                                   {"bench_blood_a.png", 8, 8, 0xA00000FF},
                                   {"bench_blood_b.png", 8, 8, 0x600000FF},
                                   {"bench_coin.png", 8, 8, kCoinColor}};
    for (int digit = 0; digit <= 9; ++digit) {
        frames.push_back({"bench_digit_" + std::to_string(digit) + ".png", 8, 8, digitColor(digit)});
    }
    // The sheet has to be on disk before the frame cache reads its plist below.
    writeSheet("object_bench.plist", "object_bench.png", frames);
    // The display font of pops.
    writeAsset("fonts/ObelixPro.ttf", TempDir::read(BQ_BENCH_FONT));
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("object_bench.plist");
    // At 0.033 s a frame, 30 frames take 0.99 s and 15 take 0.495 s, so the stated 1 s and 0.5 s
    // are rounded.
    addAnimation("bench_run", 30);
    addAnimation("bench_short", 15);
}

void ObjectBench::writeLevelFiles()
{
    const ValueMap crater{{"key", Value("decal_crater")}, {"single_frame", Value("bench_crater.png")},
                          {"delay", Value(1.0f)},         {"fadeout", Value(0.5f)},
                          {"layer", Value("decals")}};
    const ValueMap flash{{"key", Value("fx_with_animation")}, {"animations", animations({{"run", "bench_short"}})}};
    writeAssetPlist("commons_settings.plist", {{"bench_crater", Value(crater)}, {"bench_flash", Value(flash)}});
    const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
    const ValueMap walker{{"health", Value(10)}, {"speed", Value(60)}, {"walk_type", Value(1)}};
    writeAssetPlist("units_settings.plist",
                    {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"walker", Value(walker)}})}});
}

Value ObjectBench::animations(const std::vector<std::pair<std::string, std::string>>& items)
{
    ValueVector list;
    for (const auto& item : items) {
        list.emplace_back(ValueMap{{"key", Value(item.first)}, {"name", Value(item.second)}});
    }
    return Value(ValueMap{{"items", Value(list)}});
}

// Each channel fills one byte, red the highest. Digit 0 gives red 20, green 64 and blue 230; digit
// 9 gives red 227, green 64 and blue 23. Digits 0 to 9 keep every channel within its byte.
std::uint32_t ObjectBench::digitColor(int digit)
{
    // Opaque, and no two alike: red rises with the digit, blue falls.
    return (static_cast<std::uint32_t>(20 + 23 * digit) << 24) | (0x40u << 16) |
           (static_cast<std::uint32_t>(230 - 23 * digit) << 8) | 0xFFu;
}

Value ObjectBench::runAnimation()
{
    return animations({{"run", "bench_run"}});
}

ValueMap ObjectBench::unitMark(const char* id)
{
    return {{"key", Value("damage_over_time")}, {"id", Value(id)}, {"damage", Value(0)}, {"duration", Value(30.0f)},
            {"tick_time", Value(10.0f)}};
}

ValueMap ObjectBench::towerMark(const char* id)
{
    return {{"key", Value("damage_multiplier")}, {"id", Value(id)}, {"multiplier", Value(0.5f)},
            {"duration", Value(30.0f)}};
}

engine::SpriteFrame* ObjectBench::frame(const std::string& name)
{
    return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

BQCommonObject* ObjectBench::make(const ValueMap& settings, const Vec2& position, BQTarget* target, BQUnit* owner)
{
    return BQCommonObjectFactory::getInstance()->create(settings, position, target, owner);
}

BQCommonObject* ObjectBench::place(const ValueMap& settings, const Vec2& position, BQTarget* target)
{
    BQCommonObject* object = make(settings, position, target);
    const std::string layer = BQUtils::getValue(settings, "layer").asString();
    // When placing fails the object has been discarded, so the caller gets null instead of its
    // pointer.
    return BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(layer), 0, "bench") ? object : nullptr;
}

BQUnit* ObjectBench::placeStandingUnit(const Vec2& position, int health, const ValueMap& extra)
{
    ValueMap settings{{"army_type", Value(0)}, {"health", Value(health)}, {"walk_type", Value(2)}, {"speed", Value(0)}};
    // Laid over last, an extra entry replaces the default of the same key: a "speed" of 60 takes
    // the place of 0.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    BQUnit* unit = placeUnit(settings, position);
    EXPECT_NE(unit, nullptr);
    return unit;
}

int ObjectBench::framesUntilRemoved(BQCommonObject* object, int maxFrames)
{
    // Leaving the parent may drop the last other reference, so one is held here to let getParent
    // be asked after each step.
    object->retain();
    int frames = 0;
    while (object->getParent() != nullptr && frames < maxFrames) {
        stepFrames(1);
        ++frames;
    }
    // Asked again after the loop, since removal and the limit can fall together: an object that
    // goes on frame 5 of 5 gives 5, not -1. One without a parent at the start gives 0. The answer
    // is taken before release, which may free the object.
    const bool removed = object->getParent() == nullptr;
    object->release();
    return removed ? frames : -1;
}

void ObjectBench::tap(const Vec2& mapPoint)
{
    const Vec2 view = toView(scene()->getMapContentLayer()->convertToWorldSpace(mapPoint));
    intptr_t id = 1;
    float x = view.x;
    float y = view.y;
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    glView->handleTouchesBegin(1, &id, &x, &y);
    glView->handleTouchesEnd(1, &id, &x, &y);
}

void ObjectBench::fingers(bool down, const std::vector<Vec2>& mapPoints)
{
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const Vec2& point : mapPoints) {
        const Vec2 view = toView(scene()->getMapContentLayer()->convertToWorldSpace(point));
        // The id is the point's place in the list, counted from 1, so a lift has to name its
        // points in the order of the press. A single point means finger 1, wherever it lies.
        ids.push_back(static_cast<intptr_t>(ids.size() + 1));
        xs.push_back(view.x);
        ys.push_back(view.y);
    }
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    const int count = static_cast<int>(ids.size());
    if (down) {
        glView->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
    } else {
        glView->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
    }
}

bool ObjectBench::isListener(const BQGameObject* object) const
{
    const engine::Vector<BQGameObject*>& listeners = scene()->getTargetListeners();
    return std::find(listeners.begin(), listeners.end(), object) != listeners.end();
}

std::size_t ObjectBench::listenerCount() const
{
    return scene()->getTargetListeners().size();
}

std::vector<BQCommonObject*> ObjectBench::objectsIn(engine::Node* layer)
{
    std::vector<BQCommonObject*> objects;
    // Looks at direct children alone: objects nested deeper are not found, and other kinds of node
    // are passed over.
    for (engine::Node* child : layer->getChildren()) {
        if (auto* object = dynamic_cast<BQCommonObject*>(child)) objects.push_back(object);
    }
    return objects;
}

std::vector<BQUnit*> ObjectBench::units() const
{
    // The list holds plain pointers as of this call, so ask again after stepping frames in which
    // units may go.
    std::vector<BQUnit*> found;
    for (engine::Node* child : scene()->getEntitiesLayer()->getChildren()) {
        if (auto* unit = dynamic_cast<BQUnit*>(child)) found.push_back(unit);
    }
    return found;
}

bool ObjectBench::isPlaying(int audioId) const
{
    const std::vector<int>& stopped = sounds().stopped;
    // Ids count from 1 in the order of playing: after three plays, 1 to 3 can be playing, while 0
    // and 4 are not. A sound counts as playing until a stop is recorded for it, however many
    // frames have passed.
    return audioId >= 1 && audioId <= static_cast<int>(sounds().played.size()) &&
           std::find(stopped.begin(), stopped.end(), audioId) == stopped.end();
}

} // namespace bqtest
