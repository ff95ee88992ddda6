// The scenery ground's objects and the shared show-only templates made from the committed sample content in
// a running level: each object comes out of its template as its kind, plays what its data names without an
// error, the segment's decorations answer their segment, and explosions, gems and gold show their pops and
// numbers in the sample's frames and words.
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCONumbers.h"
#include "game/objects/BQCOPathSegmentDeco.h"
#include "game/objects/BQCOPop.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/tools/sample_content/SampleContent.h"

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

constexpr int kGround = 101;
const char* const kGameList = "gameScene.common.assets.plist";

class SceneryGroundGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::useSourceContent(false);
        loadGameAssetsFromFile("loadingScene.assets.plist", "common");
        loadGameAssetsFromFile(kGameList, "common");
        loadGameAssetsFromFile(kGameList, "level_" + std::to_string(kGround));
        // The level places the default hero.
        loadGameAssetsGroupFromFile(kGameList, "hero_knight", "races");
        scene = runGameplayScene(kGround);
        ASSERT_NE(scene, nullptr);
        data = bqtest::readContentPlist("Level/level" + std::to_string(kGround) + "_data.plist");
    }

    // A level object from a level entry or a description laid over its template, on the layer it names.
    BQCommonObject* place(const ValueMap& entry, const Vec2& position)
    {
        ValueMap config = entry;
        const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(config, 1);
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
        engine::Node* layer = BQUtils::getGameplayLayer(BQUtils::getValue(settings, "layer").asString());
        return BQCommonObject::placeOrDiscard(object, layer, 0, "test") ? object : nullptr;
    }

    // The cached frame animation's frames.
    static std::set<engine::SpriteFrame*> framesOf(const std::string& animation)
    {
        std::set<engine::SpriteFrame*> frames;
        engine::Animation* cached = engine::AnimationCache::getInstance()->getAnimation(animation);
        if (cached == nullptr) return frames;
        for (engine::AnimationFrame* frame : cached->getFrames()) frames.insert(frame->getSpriteFrame());
        return frames;
    }

    // The frames the object showed over the frames stepped.
    static std::set<engine::SpriteFrame*> watch(BQCommonObject* object, int frames)
    {
        std::set<engine::SpriteFrame*> shown;
        for (int frame = 0; frame < frames; ++frame) {
            bqtest::runFrames(1, 1.0f / 60);
            shown.insert(object->getSpriteFrame());
        }
        return shown;
    }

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

    BQGameplayScene* scene = nullptr;
    ValueMap data;
};

TEST_F(SceneryGroundGLTest, EveryObjectOfTheGroundIsItsKindAndPlaysWhatItsDataNames)
{
    const std::map<std::string, std::string> kinds = {
        {"scenery_segment_glow", "BQCOPathSegmentDecoGlow"}, {"scenery_segment_lamp", "BQCOPathSegmentDecoAnim"},
        {"tutorial_holder_glow", "BQCOTutorialHolderGlow"},  {"scenery_miner", "BQCOWithMultipleLoopAnimations"},
        {"scenery_pump", "BQCOWithMultipleLoopAnimations"},  {"scenery_torch", "BQCOWithForeverAnimation"},
        {"scenery_reeds", "BQCOWithForeverAnimation"},       {"scenery_frog", "BQCOWithForeverAnimation"},
        {"scenery_firefly", "BQCOFadeLoop"},
    };
    bqtest::CaptureStdout capture;
    std::map<std::string, std::vector<BQCommonObject*>> made;
    for (const Value& value : BQUtils::getValue(data, "objects").asValueVector()) {
        const ValueMap& entry = value.asValueMap();
        const std::string type = BQUtils::getValue(entry, "type").asString();
        BQCommonObject* object = place(entry, BQUtils::getVec2(BQUtils::getValue(entry, "position").asValueMap()));
        ASSERT_NE(object, nullptr) << type;
        EXPECT_EQ(BQCommonObject::className(object), kinds.at(type)) << type;
        made[type].push_back(object);
    }
    EXPECT_EQ(made.size(), kinds.size()) << "one of each kind at least";

    std::map<std::string, std::set<engine::SpriteFrame*>> shown;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        bqtest::runFrames(1, 1.0f / 60);
        for (const auto& [type, objects] : made) shown[type].insert(objects.front()->getSpriteFrame());
    }
    const std::string log = capture.finish();
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;

    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_dig")));
    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_swing")));
    EXPECT_TRUE(sharesAny(shown["scenery_miner"], framesOf("scenery_miner_rest")) ||
                sharesAny(shown["scenery_miner"], framesOf("scenery_miner_wipe")))
        << "the second loop came within 8 s";
    EXPECT_TRUE(made["scenery_pump"].front()->isFlippedX());
    EXPECT_TRUE(sharesAny(shown["scenery_pump"], framesOf("scenery_pump_stop")));
    EXPECT_EQ(shown["scenery_torch"], framesOf("scenery_torch_run"));
    EXPECT_EQ(made["scenery_torch"].front()->getOpacity(), 255) << "faded in";
    // Started at a random frame, the reeds play copies of their frames: all six of them.
    EXPECT_EQ(shown["scenery_reeds"].size(), framesOf("scenery_reed_run").size());
    EXPECT_TRUE(sharesAny(shown["scenery_frog"], framesOf("scenery_frog_idle")));
    EXPECT_TRUE(sharesAny(shown["scenery_frog"], framesOf("scenery_frog_run")));
    EXPECT_EQ(shown["scenery_segment_lamp"], framesOf("scenery_lamp_idle")) << "dim while its segment is empty";
    EXPECT_FALSE(made["scenery_segment_glow"].front()->isVisible());
    EXPECT_EQ(made["tutorial_holder_glow"].front()->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("tutorial_holder_glow.png"));
}

TEST_F(SceneryGroundGLTest, TheSegmentFindsItsTwoDecorationsAndLightsThem)
{
    for (const Value& value : BQUtils::getValue(data, "objects").asValueVector()) {
        const ValueMap& entry = value.asValueMap();
        place(entry, BQUtils::getVec2(BQUtils::getValue(entry, "position").asValueMap()));
    }
    const ValueMap& path = BQUtils::getValue(data, "paths").asValueVector().at(0).asValueMap();
    ValueMap segment = BQUtils::getValue(BQUtils::getValue(path, "metadata").asValueMap(), "segments")
                           .asValueVector()
                           .at(0)
                           .asValueMap();
    segment["path"] = Value(0);
    EXPECT_TRUE(BQUtils::hasValue(segment, "modifier")) << "a segment that keeps its units";
    BQPathSegmentController& segments = scene->getEntitiesLayer()->getPathSegmentController();
    segments.addSegment(segment);
    segments.findDecos(scene->getTopLayer(), scene->getEntitiesLayer(), scene->getDecalsLayer());
    const auto& decos = segments.getSegments().back().getDecos();
    ASSERT_EQ(decos.size(), 2u);
    EXPECT_EQ(decos.at(0)->getName(), "seg_glow_1");
    EXPECT_EQ(decos.at(1)->getName(), "seg_anim_1");

    for (BQCOPathSegmentDeco* deco : decos) deco->activate();
    EXPECT_EQ(watch(decos.at(1), 60), framesOf("scenery_lamp_active"));
    EXPECT_TRUE(decos.at(0)->isVisible());
    EXPECT_GE(decos.at(0)->getOpacity(), 60);
    for (BQCOPathSegmentDeco* deco : decos) deco->deactivate();
    EXPECT_EQ(watch(decos.at(1), 60), framesOf("scenery_lamp_idle"));
    EXPECT_FALSE(decos.at(0)->isVisible());
}

TEST_F(SceneryGroundGLTest, TheGroundsExplosionPopsAWordOfTheSample)
{
    bqtest::CaptureStdout capture;
    BQCommonObject* blast = place({{"type", Value("scenery_blast")}}, Vec2(300, 300));
    const std::vector<BQCOPop*> pops = kindIn<BQCOPop>(scene->getTopLayer());
    if (blast != nullptr) blast->retain();
    for (BQCOPop* pop : pops) pop->retain();
    const std::string word = pops.size() == 1 && pops[0]->getLabel() != nullptr ? pops[0]->getLabel()->getString() : "";
    const Vec2 popAt = pops.empty() ? Vec2() : pops[0]->getPosition();
    bqtest::runFrames(70, 1.0f / 60);
    const bool popsGone = kindIn<BQCOPop>(scene->getTopLayer()).empty();
    for (BQCOPop* pop : pops) pop->release();
    const std::string log = capture.finish();
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->getParent(), nullptr) << "gone after its animation";
    blast->release();
    ASSERT_EQ(pops.size(), 1u) << "chance 1";
    const std::set<std::string> words = {"Boom!", "Bam!", "Kapow!"};
    EXPECT_EQ(words.count(word), 1u) << word;
    EXPECT_EQ(popAt, Vec2(300, 324)) << "raised by its \"y_adjust\"";
    EXPECT_TRUE(popsGone) << "gone after 1.05 s";
}

TEST_F(SceneryGroundGLTest, GemsAndGoldShowTheirNumbersInTheSamplesFrames)
{
    for (const char* feedback : {"gems_feedback", "wave_gold_feedback"}) {
        SCOPED_TRACE(feedback);
        ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(feedback, 1);
        settings["number"] = Value("3907");
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, Vec2(400, 300), nullptr, nullptr);
        auto* numbers = dynamic_cast<BQCONumbers*>(object);
        ASSERT_NE(numbers, nullptr);
        EXPECT_EQ(numbers->getDigitsNode()->getChildren().size(), 5u) << "the icon and four digits";
    }
}

} // namespace
