// The scenery ground (level 101) of the committed sample content, loaded and played: each object comes out
// of its template as its kind and plays what its data names without an error, the segment's decorations
// light while its walkers pass and rest after, exploding grunts pop a word of the sample and their gems
// show as numbers, and one seed gives one trace of the level's objects.
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCONumbers.h"
#include "game/objects/BQCOPathSegmentDeco.h"
#include "game/objects/BQCOPop.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/tools/sample_content/ProvingGroundGLTest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// Fixture shared by the tests below. Its helpers reach the level through scene, so a test calls
// start() before it uses them. They hand back plain pointers to nodes the layers hold, so a result
// is good only until frames run that may remove those nodes; after such a stretch the tests search
// again.
class SceneryGroundGLTest : public bqtest::ProvingGroundGLTest {
protected:
    SceneryGroundGLTest() : ProvingGroundGLTest(101) {}

    // The level objects of the layers whose settings came from the template.
    std::vector<BQCommonObject*> ofType(const std::string& type) const
    {
        std::vector<BQCommonObject*> found;
        // The three layers have different types, and the braced list needs a single element type,
        // hence the casts to Node. The order also fixes the result: decals come first, then
        // entities, then top, each in child order, which decides what front() gives a caller.
        for (engine::Node* layer : {static_cast<engine::Node*>(scene->getDecalsLayer()),
                                    static_cast<engine::Node*>(scene->getEntitiesLayer()),
                                    static_cast<engine::Node*>(scene->getTopLayer())}) {
            for (engine::Node* child : layer->getChildren()) {
                // Other nodes can share a layer with the level objects, so the cast sorts them
                // out. Direct children alone are searched; an object nested deeper is not found.
                auto* object = dynamic_cast<BQCommonObject*>(child);
                if (object != nullptr && BQUtils::getValue(object->getSettings(), "type").asString() == type) {
                    found.push_back(object);
                }
            }
        }
        return found;
    }

    // The cached frame animation's frames.
    static std::set<engine::SpriteFrame*> framesOf(const std::string& animation)
    {
        std::set<engine::SpriteFrame*> frames;
        engine::Animation* cached = engine::AnimationCache::getInstance()->getAnimation(animation);
        // A name that is not in the cache gives an empty set. It shares nothing with another set,
        // so a missing animation fails the sharesAny checks instead of passing unnoticed.
        if (cached == nullptr) return frames;
        // A frame that an animation repeats counts once, because the set is keyed by pointer. A
        // copy of a frame is a different member, even when it shows the same picture.
        for (engine::AnimationFrame* frame : cached->getFrames()) frames.insert(frame->getSpriteFrame());
        return frames;
    }

    // Selects by class where ofType selects by the type named in the settings. Subclasses of T
    // count as well.
    template <typename T>
    static std::vector<T*> kindIn(engine::Node* layer)
    {
        std::vector<T*> found;
        for (engine::Node* child : layer->getChildren()) {
            if (auto* object = dynamic_cast<T*>(child)) found.push_back(object);
        }
        return found;
    }

    static bool sharesAny(const std::set<engine::SpriteFrame*>& a, const std::set<engine::SpriteFrame*>& b)
    {
        for (engine::SpriteFrame* frame : a) {
            if (b.count(frame) != 0) return true;
        }
        return false;
    }

    // Looked up through scene on each call, so the level must have been started and must have at
    // least one segment.
    const BQPathSegment& segment() const { return scene->getEntitiesLayer()->getPathSegmentController().getSegments().at(0); }
};

TEST_F(SceneryGroundGLTest, EveryObjectOfTheGroundIsItsKindAndPlaysWhatItsDataNames)
{
    std::string log;
    start(&log);
    // Maps the type in the settings to the expected class name and the number of such objects. The
    // reeds, for example, must appear three times, all found by ofType.
    const std::map<std::string, std::pair<std::string, std::size_t>> kinds = {
        {"scenery_segment_glow", {"BQCOPathSegmentDecoGlow", 1}}, {"scenery_segment_lamp", {"BQCOPathSegmentDecoAnim", 1}},
        {"tutorial_holder_glow", {"BQCOTutorialHolderGlow", 1}},  {"scenery_miner", {"BQCOWithMultipleLoopAnimations", 1}},
        {"scenery_pump", {"BQCOWithMultipleLoopAnimations", 1}},  {"scenery_torch", {"BQCOWithForeverAnimation", 1}},
        {"scenery_reeds", {"BQCOWithForeverAnimation", 3}},       {"scenery_frog", {"BQCOWithForeverAnimation", 1}},
        {"scenery_firefly", {"BQCOFadeLoop", 1}},
    };
    std::map<std::string, BQCommonObject*> first;
    for (const auto& [type, kind] : kinds) {
        const std::vector<BQCommonObject*> objects = ofType(type);
        // The count has to stop the test when it is wrong, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(objects.size(), kind.second) << type;
        EXPECT_EQ(BQCommonObject::className(objects.front()), kind.first) << type;
        first[type] = objects.front();
    }

    // Collects the distinct frames each watched object has shown. For a type with several objects,
    // such as the reeds, just the first is watched.
    std::map<std::string, std::set<engine::SpriteFrame*>> shown;
    {
        bqtest::CaptureStdout capture;
        // 8 * 60 = 480 frames, run singly so that a picture shown for one frame is still noted.
        // The pointers in first are read after each one, so these objects must stay in the scene
        // throughout. No wave is started, which keeps the segment empty.
        for (int frame = 0; frame < 8 * 60; ++frame) {
            bqtest::runFrames(1, BQGameplayScene::kFixedStep);
            for (const auto& [type, object] : first) shown[type].insert(object->getSpriteFrame());
        }
        // Appended to what start() logged, so the search for errors covers loading as well as the
        // 480 frames.
        log += capture.finish();
    }
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;

    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_dig")));
    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_swing")));
    // Either animation will do, as the test does not fix which of the two is seen within the time.
    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_rest")) ||
                sharesAny(shown["scenery_miner"], framesOf("scenery_miner_wipe")))
        << "the second loop came within 8 s";
    EXPECT_TRUE(first["scenery_pump"]->isFlippedX());
    EXPECT_TRUE(sharesAny(shown["scenery_pump"], framesOf("scenery_pump_stop")));
    // Equality is stricter than sharesAny: the whole animation must have been seen and no frame
    // from outside it. The reeds below are compared by size instead, because copied frames have
    // other pointers.
    EXPECT_EQ(shown["scenery_torch"], framesOf("scenery_torch_run"));
    EXPECT_EQ(first["scenery_torch"]->getOpacity(), 255) << "faded in";
    // Started at a random frame, the reeds play copies of their frames: all six of them.
    EXPECT_EQ(shown["scenery_reeds"].size(), framesOf("scenery_reed_run").size());
    EXPECT_TRUE(sharesAny(shown["scenery_frog"], framesOf("scenery_frog_idle")));
    EXPECT_TRUE(sharesAny(shown["scenery_frog"], framesOf("scenery_frog_run")));
    EXPECT_EQ(shown["scenery_segment_lamp"], framesOf("scenery_lamp_idle")) << "dim while its segment is empty";
    EXPECT_FALSE(first["scenery_segment_glow"]->isVisible());
    EXPECT_EQ(first["tutorial_holder_glow"]->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("tutorial_holder_glow.png"));
}

TEST_F(SceneryGroundGLTest, TheSegmentsDecorationsLightWhileItsWalkersPassAndRestAfter)
{
    start();
    const auto& decos = segment().getDecos();
    // Stops the test before at(0) and at(1) if a decoration is missing. The names checked below
    // pin the order, glow first and lamp second.
    ASSERT_EQ(decos.size(), 2u) << "found by name at load";
    BQCOPathSegmentDeco* glow = decos.at(0);
    BQCOPathSegmentDeco* lamp = decos.at(1);
    EXPECT_EQ(glow->getName(), "seg_glow_1");
    EXPECT_EQ(lamp->getName(), "seg_anim_1");
    const std::set<engine::SpriteFrame*> lit = framesOf("scenery_lamp_active");
    const std::set<engine::SpriteFrame*> dim = framesOf("scenery_lamp_idle");

    bqtest::CaptureStdout capture;
    scene->startNextWave();
    int occupied = 0;
    int framesSinceEmpty = 0;
    // Frames half a second or more into an occupation of the stretch, and those in which a decoration did not
    // show it.
    int inside = 0;
    int litFrames = 0;
    int darkFrames = 0;
    // Ends once the segment has been used and then stayed empty for 90 frames in a row, or after
    // 3600 frames. If walkers are inside during frames 600 to 699, occupied reaches 100, frames
    // 700 to 789 bring framesSinceEmpty to 90, and the loop stops. A walker entering sooner resets
    // that count.
    for (int frame = 0; frame < 60 * 60 && (occupied == 0 || framesSinceEmpty < 90); ++frame) {
        step(1);
        if (segment().getUnits().empty()) {
            inside = 0;
            // Empty frames before the first walker arrives do not count, or the loop could take
            // the wait for the end.
            if (occupied > 0) ++framesSinceEmpty;
            continue;
        }
        ++occupied;
        ++inside;
        framesSinceEmpty = 0;
        // The first 30 frames of each occupation are left out, giving the decorations half a
        // second to light. An occupation of 100 frames therefore has 70 judged. Since inside
        // returns to zero on an empty frame, a later group gets the same allowance.
        if (inside <= 30) continue;
        ++litFrames;
        if (!glow->isVisible() || lit.count(lamp->getSpriteFrame()) == 0) ++darkFrames;
    }
    const std::string log = capture.finish();
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << "the segment's modifier is one the game makes\n" << log;
    ASSERT_GT(occupied, 60) << "the walkers passed through the segment";
    // Without a judged frame, darkFrames would be zero for no good reason. The total in occupied
    // cannot rule this out, as it may add up several stays of 30 frames or fewer.
    EXPECT_GT(litFrames, 0);
    EXPECT_EQ(darkFrames, 0) << "both decorations show it while walkers are inside";
    // Tells a normal end from running out of frames with walkers still inside, which would leave
    // the count below 90.
    EXPECT_EQ(framesSinceEmpty, 90) << "and left it";
    EXPECT_FALSE(glow->isVisible()) << "at rest after the last one left";
    EXPECT_EQ(glow->getOpacity(), 0);
    EXPECT_EQ(dim.count(lamp->getSpriteFrame()), 1u);
}

TEST_F(SceneryGroundGLTest, ExplodingGruntsPopAWordOfTheSampleAndTheirGemsShowAsNumbers)
{
    start();
    scene->startNextWave();
    BQLayerEntities* entities = scene->getEntitiesLayer();
    // The wave's three grunts out on the road.
    for (int frame = 0; frame < 60 * 60 && entities->getEnemyUnits().size() < 3; ++frame) step(1);
    ASSERT_EQ(entities->getEnemyUnits().size(), 3u);
    int gems = 0;
    for (BQUnit* unit : entities->getEnemyUnits()) gems += unit->getGems();
    EXPECT_GT(gems, 0) << "a gem carrier among them";
    bqtest::CaptureStdout capture;
    // The loop walks its own copy of the list, so units leaving the layer's list during a strike
    // do not disturb it.
    const engine::Vector<BQUnit*> enemies = entities->getEnemyUnits();
    for (BQUnit* unit : enemies) {
        // An earlier strike in this loop may already have killed this unit.
        if (unit->isDead()) continue;
        scene->doAreaDamage(unit->getPosition(), 20, 1000, 1000, 0, 0, true, Value(), -1, 0, nullptr, false, nullptr, 1);
    }
    const std::string log = capture.finish();
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    // No frame runs between the strikes and this search, so the pops must be added within the
    // damage call itself.
    const std::vector<BQCOPop*> pops = kindIn<BQCOPop>(scene->getTopLayer());
    ASSERT_EQ(pops.size(), 3u) << "one for each explosion";
    const std::set<std::string> words = {"Boom!", "Bam!", "Kapow!"};
    for (BQCOPop* pop : pops) {
        ASSERT_NE(pop->getLabel(), nullptr);
        EXPECT_EQ(words.count(pop->getLabel()->getString()), 1u) << pop->getLabel()->getString();
    }
    const std::vector<BQCONumbers*> numbers = kindIn<BQCONumbers>(scene->getTopLayer());
    // One number equal to the sum over all three grunts means that a single grunt carries all the
    // gems.
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(BQUtils::getValue(numbers[0]->getSettings(), "number").asString(), std::to_string(gems));
    // A total of 12, for example, gives two digits and the gem, so three children.
    EXPECT_EQ(numbers[0]->getDigitsNode()->getChildren().size(), std::to_string(gems).size() + 1)
        << "the gem and its digits";
    // 70 frames are about 1.17 s, past both lifetimes. The pointers in pops and numbers may not be
    // used after this, so the layer is searched afresh.
    step(70);
    EXPECT_TRUE(kindIn<BQCOPop>(scene->getTopLayer()).empty()) << "gone after 1.05 s";
    EXPECT_TRUE(kindIn<BQCONumbers>(scene->getTopLayer()).empty()) << "gone after 0.9 s";
}

TEST_F(SceneryGroundGLTest, OneSeedGivesOneTraceOfTheGroundsObjects)
{
    // Plays the level once from a seed and returns its trace. The order matters: clear the old
    // scene, note the frame count, set the sink, seed, and then start.
    auto run = [this](std::uint64_t seed) {
        // The objects of an earlier run leave with their scene before the trace listens.
        engine::Director::getInstance()->replaceScene(engine::Scene::create());
        bqtest::runFrames(1, BQGameplayScene::kFixedStep);
        std::vector<std::string> lines;
        // The director's frame count carries on from one run to the next. With a base of 990, an
        // event in frame 1000 is written as frame 10, so equal runs give equal lines.
        const unsigned int base = engine::Director::getInstance()->getTotalFrames();
        BQCommonObjectTrace::setSink([&lines, base](const BQCommonObjectTraceEntry& entry) {
            BQCommonObjectTraceEntry relative = entry;
            relative.frame -= base;
            lines.push_back(BQCommonObjectTrace::formatLine(relative));
        });
        // Seeded before start(), so that random choices made while loading, such as a starting
        // frame, repeat too.
        BQRandom::getInstance()->setSeed(seed);
        start();
        scene->startNextWave();
        // 1800 frames, with strikes considered after frames 59, 119 and so on up to 1799, 30 times
        // in all.
        for (int frame = 0; frame < 30 * 60; ++frame) {
            step(1);
            // Once a second, a strike on every enemy past the segment's start.
            if (frame % 60 != 59) continue;
            const engine::Vector<BQUnit*> enemies = scene->getEntitiesLayer()->getEnemyUnits();
            for (BQUnit* unit : enemies) {
                if (unit->isDead() || unit->getNodeIndex() < 60) continue;
                scene->doAreaDamage(unit->getPosition(), 10, 1000, 1000, 0, 0, true, Value(), -1, 0, nullptr, false,
                                    nullptr, 1);
            }
        }
        // The sink holds a reference to the local lines, so it must be removed before the lambda
        // returns.
        BQCommonObjectTrace::setSink(nullptr);
        return lines;
    };
    const std::vector<std::string> first = run(11);
    const std::vector<std::string> second = run(11);
    EXPECT_EQ(first, second);
    // Two empty traces would also be equal, so the pops are counted to show that the run recorded
    // real events.
    std::size_t pops = 0;
    for (const std::string& line : first) {
        if (line.find(" pop BQCOPop ") != std::string::npos && line.find(" created") != std::string::npos) ++pops;
    }
    EXPECT_EQ(pops, 3u) << "each of the first wave's grunts exploded with a pop";
}

TEST_F(SceneryGroundGLTest, GoldShowsItsNumbersInTheSamplesFrames)
{
    start();
    for (const char* feedback : {"gems_feedback", "wave_gold_feedback"}) {
        SCOPED_TRACE(feedback);
        // A copy of the shared settings, so the number set below stays with this object.
        ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(feedback, 1);
        settings["number"] = Value("3907");
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, Vec2(400, 300), nullptr, nullptr);
        auto* numbers = dynamic_cast<BQCONumbers*>(object);
        // A failed creation and an object of another class both end up null here, and either stops
        // the test before the pointer is used.
        ASSERT_NE(numbers, nullptr);
        EXPECT_EQ(numbers->getDigitsNode()->getChildren().size(), 5u) << "the icon and four digits";
    }
}

} // namespace
