// The effects ground (level 103) of the committed sample content, loaded and played: one effect object of
// each key comes out of its template as its kind and goes at the frame its data gives, the defence point
// stays, and the explosion leaves its crater, its pop and an enemy grunt where it burst.
#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectTrace.h"
#include "tests/support/CaptureStdout.h"
#include "tests/tools/sample_content/ProvingGroundGLTest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using engine::Vec2;

class EffectsGroundGLTest : public bqtest::ProvingGroundGLTest {
protected:
    EffectsGroundGLTest() : ProvingGroundGLTest(103) {}

    // The ground loaded in a new scene, its objects' births and ends heard from frame 0 on.
    void listenAndStart(std::string* log)
    {
        _base = engine::Director::getInstance()->getTotalFrames();
        BQCommonObjectTrace::setSink([this](const BQCommonObjectTraceEntry& entry) {
            const int frame = static_cast<int>(entry.frame - _base);
            const std::string name = entry.key + (entry.event == "created" ? "" : " gone");
            _events[name].push_back(frame);
        });
        start(log);
    }

    // The frames of the key's events ("<key>" made, "<key> gone" cleaned up), in order.
    std::vector<int> framesOf(const std::string& event) const
    {
        const auto found = _events.find(event);
        return found == _events.end() ? std::vector<int>() : found->second;
    }
    // Whether one of them came at the frame, give or take one.
    bool cameAt(const std::string& event, int frame) const
    {
        for (int seen : framesOf(event)) {
            if (seen >= frame - 1 && seen <= frame + 1) return true;
        }
        return false;
    }

private:
    unsigned int _base = 0;
    std::map<std::string, std::vector<int>> _events;
};

TEST_F(EffectsGroundGLTest, EachEffectIsItsKindAndGoesWhenItsDataSays)
{
    std::string log;
    listenAndStart(&log);
    const std::map<std::string, std::string> kinds = {
        {"fx_with_animation", "BQCOWithAnimation"},     {"explosion_normal", "BQCOWithAnimation"},
        {"explosion_fragment", "BQCOWithAnimation"},    {"fx_blood", "BQCOWithAnimation"},
        {"rally_feedback", "BQCOWithAnimation"},        {"error_feedback", "BQCOWithAnimation"},
        {"confirm_feedback", "BQCOWithAnimation"},      {"fx_sell_tower", "BQCOWithAnimation"},
        {"fx_upgrade_tower", "BQCOWithAnimation"},      {"fx_unit_explode_small", "BQCOWithAnimation"},
        {"teleport", "BQCOWithAnimation"},              {"decal_crater", "BQCOWithAnimationAndFadeOut"},
        {"decal_arrow", "BQCOWithAnimationAndFadeOut"}, {"decal_arrow_hero", "BQCOWithAnimationAndFadeOut"},
        {"decal_blood", "BQCOWithAnimationAndFadeOut"}, {"decal_hole", "BQCOWithAnimationAndFadeOut"},
        {"bolt_particle", "BQCOWithAnimationScaleFadeOut"}, {"fx_scale_fadeout", "BQCOWithAnimationScaleFadeOut"},
        {"defense_point", "BQCODefensePoint"},
    };
    std::map<std::string, BQCommonObject*> placed;
    for (engine::Node* layer : {static_cast<engine::Node*>(scene->getDecalsLayer()),
                                static_cast<engine::Node*>(scene->getEntitiesLayer()),
                                static_cast<engine::Node*>(scene->getTopLayer())}) {
        for (engine::Node* child : layer->getChildren()) {
            if (auto* object = dynamic_cast<BQCommonObject*>(child)) placed[object->getKey()] = object;
        }
    }
    for (const auto& [key, kind] : kinds) {
        ASSERT_EQ(placed.count(key), 1u) << key << " placed at load\n" << log;
        EXPECT_EQ(BQCommonObject::className(placed[key]), kind) << key;
        EXPECT_TRUE(cameAt(key, 0)) << key;
    }
    BQCommonObject* defensePoint = placed["defense_point"];

    bqtest::CaptureStdout capture;
    step(8 * 60);
    log += capture.finish();
    EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;

    struct End {
        const char* event;
        int frame;
    };
    // Frames of 0.033 s; a fade or wait counts from the end of the animation before it.
    const End ends[] = {
        {"fx_blood gone", 8},              // a subtype it lacks plays its default, 4 frames
        {"explosion_normal gone", 30},     // 6 frames and a 0.3 s fade
        {"decal_crater", 30},              // its effect: the crater under it
        {"pop gone", 63},                  // its pop, made at once, for 1.05 s
        {"decal_hole", 60},                // the delayed effect of fx_with_animation, after 1 s
        {"fx_with_animation gone", 72},    // 6 frames and a wait of 1 s
        {"fx_scale_fadeout gone", 90},     // hidden 0.5 s, then a 1 s fade
        {"decal_arrow gone", 210},         // appears after 1 s, stays 2 s, fades 0.5 s
        {"decal_blood gone", 420},         // stays 6 s, fades 1 s
    };
    for (const End& end : ends) EXPECT_TRUE(cameAt(end.event, end.frame)) << end.event << " at " << end.frame;
    for (const auto& [key, kind] : kinds) {
        if (key == "defense_point") continue;
        EXPECT_EQ(framesOf(key + " gone").size(), framesOf(key).size()) << key << " removed itself";
    }
    EXPECT_TRUE(framesOf("defense_point gone").empty());
    EXPECT_EQ(defensePoint->getParent(), scene->getEntitiesLayer()) << "it stays on its last frame";
}

TEST_F(EffectsGroundGLTest, TheExplosionLeavesAnEnemyGruntWhereItBurst)
{
    std::string log;
    listenAndStart(&log);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    ASSERT_TRUE(entities->getEnemyUnits().empty());
    for (int frame = 0; frame < 40 && entities->getEnemyUnits().empty(); ++frame) step(1);
    ASSERT_EQ(entities->getEnemyUnits().size(), 1u) << "made when the explosion's animation ended";
    BQUnit* grunt = entities->getEnemyUnits().at(0);
    EXPECT_EQ(grunt->getName(), "grunt");
    EXPECT_EQ(grunt->getArmyType(), 0);
    EXPECT_LT(grunt->getPosition().distance(Vec2(300, 384)), 1.0f) << "where the explosion stood, on the road";
    EXPECT_FALSE(grunt->isDead());
    // It joins the road there and walks on.
    step(60);
    EXPECT_GT(grunt->getPosition().distance(Vec2(300, 384)), 10.0f);
}

} // namespace
