#include "tests/game/support/ObjectBench.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec4.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/support/Frames.h"

#include <cstdint>
#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace bqtest {

namespace {

void cacheAnimation(const std::string& name, int frames)
{
    engine::SpriteFrame* dot = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_dot.png");
    engine::Vector<engine::AnimationFrame*> list;
    for (int i = 0; i < frames; ++i) list.pushBack(engine::AnimationFrame::create(dot, 1.0f, ValueMap()));
    engine::AnimationCache::getInstance()->addAnimation(engine::Animation::create(list, 1.0f / 30), name);
}

// The view point (y down) over which a world point shows.
Vec2 toView(const Vec2& world)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Mat4 transform;
    director->getGLToClipTransform(&transform);
    engine::Vec4 clip;
    transform.transformVector(engine::Vec4(world.x, world.y, 0.0f, 1.0f), &clip);
    const engine::Size& size = director->getOpenGLView()->getDesignResolutionSize();
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (1.0f - clip.y / clip.w) * 0.5f * size.height);
}

void writeTone(const std::string& path, float seconds)
{
    const std::string tone = "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + path + "' synth " +
                             std::to_string(seconds) + " sine 220";
    ASSERT_EQ(std::system(tone.c_str()), 0) << tone;
}

} // namespace

void ObjectBench::SetUp()
{
    LevelGLTest::SetUp();
    writeBenchContent();
    _scene = runGameplayScene(1);
}

void ObjectBench::TearDown()
{
    LevelGLTest::TearDown();
    AudioEngine::end();
}

void ObjectBench::writeBenchContent()
{
    writeSheet("bench.plist", "bench.png",
               {{"bench_dot.png", 8, 8, 0xFF0000FF},
                {"bench_crater.png", 16, 8, 0x503020FF},
                {"bench_blood_a.png", 8, 8, 0xA00000FF},
                {"bench_blood_b.png", 8, 8, 0x600000FF}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bench.plist");
    cacheAnimation("bench_run", 30);
    cacheAnimation("bench_short", 15);

    const ValueMap crater{{"key", Value("decal_crater")}, {"single_frame", Value("bench_crater.png")},
                          {"delay", Value(1.0f)},         {"fadeout", Value(0.5f)},
                          {"layer", Value("decals")}};
    const ValueMap flash{{"key", Value("fx_with_animation")},
                         {"animations", animations({{"run", "bench_short"}})}};
    writeAssetPlist("commons_settings.plist", {{"bench_crater", Value(crater)}, {"bench_flash", Value(flash)}});
    const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
    writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"grunt", Value(grunt)}})}});

    writeTone(assetRoot() + "hum.caf", 4.0f);
    writeTone(assetRoot() + "blip.caf", 0.1f);
    const ValueMap profiles{{"fx", Value(ValueMap{{"max_instances", Value(200)}})}};
    const ValueMap sounds{{"hum", Value(ValueMap{{"file", Value("hum")}})},
                          {"blip", Value(ValueMap{{"file", Value("blip")}})}};
    writeAssetPlist("sounds.plist",
                    {{"sounds", Value(sounds)}, {"groups", Value(ValueMap{})}, {"profiles", Value(profiles)}});
}

Value ObjectBench::animations(const std::vector<std::pair<std::string, std::string>>& items)
{
    ValueVector list;
    for (const auto& item : items) {
        list.emplace_back(ValueMap{{"key", Value(item.first)}, {"name", Value(item.second)}});
    }
    return Value(ValueMap{{"items", Value(list)}});
}

Value ObjectBench::runAnimation()
{
    return animations({{"run", "bench_run"}});
}

BQCommonObject* ObjectBench::make(const ValueMap& settings, const Vec2& position, BQTarget* target, BQUnit* owner)
{
    return BQCommonObjectFactory::getInstance()->create(settings, position, target, owner);
}

BQCommonObject* ObjectBench::place(const ValueMap& settings, const Vec2& position)
{
    BQCommonObject* object = make(settings, position);
    const std::string layer = BQUtils::getValue(settings, "layer").asString();
    return BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(layer), 0, "bench") ? object : nullptr;
}

void ObjectBench::step(int frames)
{
    runFrames(frames, kFrame);
}

int ObjectBench::framesUntilRemoved(BQCommonObject* object, int maxFrames)
{
    object->retain();
    int frames = 0;
    while (object->getParent() != nullptr && frames < maxFrames) {
        step(1);
        ++frames;
    }
    const bool removed = object->getParent() == nullptr;
    object->release();
    return removed ? frames : -1;
}

void ObjectBench::tap(const Vec2& mapPoint)
{
    const Vec2 view = toView(_scene->getMapContentLayer()->convertToWorldSpace(mapPoint));
    intptr_t id = 1;
    float x = view.x;
    float y = view.y;
    engine::GLView* glView = engine::Director::getInstance()->getOpenGLView();
    glView->handleTouchesBegin(1, &id, &x, &y);
    glView->handleTouchesEnd(1, &id, &x, &y);
}

bool ObjectBench::isListener(const BQGameObject* object) const
{
    for (BQGameObject* listener : _scene->getTargetListeners()) {
        if (listener == object) return true;
    }
    return false;
}

std::size_t ObjectBench::listenerCount() const
{
    return _scene->getTargetListeners().size();
}

std::vector<BQCommonObject*> ObjectBench::objectsIn(engine::Node* layer)
{
    std::vector<BQCommonObject*> objects;
    for (engine::Node* child : layer->getChildren()) {
        if (auto* object = dynamic_cast<BQCommonObject*>(child)) objects.push_back(object);
    }
    return objects;
}

std::vector<BQUnit*> ObjectBench::units() const
{
    std::vector<BQUnit*> found;
    for (engine::Node* child : _scene->getEntitiesLayer()->getChildren()) {
        if (auto* unit = dynamic_cast<BQUnit*>(child)) found.push_back(unit);
    }
    return found;
}

std::size_t ObjectBench::liveSounds()
{
    return AudioEngineTestAccess::instanceCount();
}

bool ObjectBench::isPlaying(int audioId)
{
    return AudioEngineTestAccess::hasInstance(audioId);
}

int ObjectBench::achievementQuantity(const std::string& id) const
{
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    const int index = achievements->getAchievementIndex(id);
    return index < 0 ? -1 : achievements->getQuantityCurrent(index);
}

} // namespace bqtest
