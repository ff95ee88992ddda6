// The level runner on the proving grounds of the committed sample content, as a level designer runs them:
// found by their names, the scenery ground (level 101) places its scenery, the effects ground (level 103)
// plays its effects out, and on the modifier ground (level 102) a poison tower built by script poisons the
// grunts it hits, while on its second road the mud slows the grunts and the blessing shields them from the
// short bow's arrows, without an error; one seed gives one trace.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSceneryScript = BQ_SOURCE_DIR "/tests/fixtures/levels/scenery_ground.txt";

class ProvingGroundRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // The ground of the name with the script and seed; the exit status.
    int run(const std::string& ground, const std::string& script, const std::string& seed, const std::string& name,
            const std::string& frames = "1200")
    {
        return bqtest::runGame({"--headless", "--level", ground, "--seed", seed, "--script", script, "--report",
                                _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt"), "--frames", frames},
                               _dir.file("output.txt"));
    }
    std::string trace(const std::string& name) const { return bqtest::TempDir::read(_dir.file(name + ".txt")); }
    engine::ValueMap report(const std::string& name) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
    }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }

    bqtest::TempDir _dir;
};

TEST_F(ProvingGroundRunTest, TheSceneryGroundPlacesItsSceneryWithoutAnErrorAndOneSeedGivesOneTrace)
{
    ASSERT_EQ(run("scenery ground", kSceneryScript, "5", "first"), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_NE(first.at("outcome").asString(), "not_loaded");
    const std::string lines = trace("first");
    for (const char* placed : {"0 object path_segment_deco_glow BQCOPathSegmentDecoGlow",
                               "0 object path_segment_deco_anim BQCOPathSegmentDecoAnim",
                               "0 object tutorial_holder_glow BQCOTutorialHolderGlow",
                               "0 object miner BQCOWithMultipleLoopAnimations",
                               "0 object multiple_loop BQCOWithMultipleLoopAnimations",
                               "0 object fx_repeat_forever BQCOWithForeverAnimation",
                               "0 object fade_loop BQCOFadeLoop"}) {
        EXPECT_NE(lines.find(placed), std::string::npos) << placed << "\n" << lines;
    }
    ASSERT_EQ(run("scenery ground", kSceneryScript, "5", "second"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

TEST_F(ProvingGroundRunTest, TheEffectsGroundPlaysItsEffectsOutAndOneSeedGivesOneTrace)
{
    const std::string script = _dir.write("effects.txt", "1 report\n60 report\n600 end\n");
    ASSERT_EQ(run("effects ground", script, "3", "first"), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(first.at("end_frame").asInt(), 600);
    const std::string lines = trace("first");
    // Placed at load, each of its class; gone at the frame its data gives; the defence point stays until the
    // run ends and its level goes.
    for (const char* line : {"0 object fx_with_animation BQCOWithAnimation - 120.00,600.00 entities created",
                             "0 object explosion_normal BQCOWithAnimation - 300.00,384.00 entities created",
                             "0 object pop BQCOPop - 300.00,408.00 top created",
                             "0 object decal_blood BQCOWithAnimationAndFadeOut - 720.00,170.00 decals created",
                             "0 object fx_scale_fadeout BQCOWithAnimationScaleFadeOut - 540.00,260.00 top created",
                             "0 object defense_point BQCODefensePoint - 700.00,474.00 entities created",
                             "30 object decal_crater BQCOWithAnimationAndFadeOut - 300.00,384.00 decals created",
                             "30 object explosion_normal BQCOWithAnimation - 300.00,384.00 entities removed",
                             "60 object decal_hole BQCOWithAnimationAndFadeOut - 120.00,600.00 decals created",
                             "90 object fx_scale_fadeout BQCOWithAnimationScaleFadeOut - 540.00,260.00 top removed",
                             "210 object decal_arrow BQCOWithAnimationAndFadeOut - 480.00,170.00 decals removed",
                             "600 object defense_point BQCODefensePoint - 700.00,474.00 entities removed"}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    }
    const std::string gone = "object defense_point BQCODefensePoint - 700.00,474.00 entities removed";
    EXPECT_EQ(lines.find(gone), lines.rfind(gone)) << "removed only with the level";
    // The explosion's grunt, in the enemy army, among the living at frame 60 and not at frame 1.
    std::vector<std::string> gruntsAt;
    for (const engine::Value& entry : first.at("unit_reports").asValueVector()) {
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("type").asString() != "grunt") continue;
            gruntsAt.push_back(std::to_string(entry.asValueMap().at("frame").asInt()) + " army " +
                               std::to_string(fields.at("army").asInt()));
        }
    }
    EXPECT_EQ(gruntsAt, std::vector<std::string>{"60 army 0"});

    // What lives at the end: the defence point and the ground's decals still showing, no effect that has ended.
    std::vector<std::string> alive;
    for (const engine::Value& entry : first.at("level_objects").asValueVector()) {
        const engine::ValueMap& fields = entry.asValueMap();
        alive.push_back(fields.at("key").asString() + " " + fields.at("class").asString() + " " +
                        fields.at("layer").asString() + " " + std::to_string(fields.at("x").asInt()) + "," +
                        std::to_string(fields.at("y").asInt()));
    }
    EXPECT_NE(std::find(alive.begin(), alive.end(), "defense_point BQCODefensePoint entities 700,474"), alive.end());
    for (const std::string& object : alive) {
        for (const char* ended : {"fx_with_animation ", "explosion_normal ", "pop ", "fx_scale_fadeout ",
                                  "decal_arrow ", "decal_blood "}) {
            EXPECT_NE(object.rfind(ended, 0), 0u) << object << " ended before frame 600";
        }
    }

    ASSERT_EQ(run("effects ground", script, "3", "second"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

// What the report lists at a frame: "type health [ ids ]" per living enemy.
struct Reported {
    int frame;
    std::string type;
    int health;
    int armor;
    std::vector<std::string> modifiers;
};

std::vector<Reported> enemiesReported(const engine::ValueMap& report)
{
    std::vector<Reported> found;
    for (const engine::Value& entry : report.at("unit_reports").asValueVector()) {
        const int frame = entry.asValueMap().at("frame").asInt();
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("army").asInt() != 0) continue;
            Reported reported{frame, fields.at("type").asString(), fields.at("health").asInt(),
                              fields.at("armor").asInt(), {}};
            for (const engine::Value& id : fields.at("modifiers").asValueVector()) {
                reported.modifiers.push_back(id.asString());
            }
            found.push_back(reported);
        }
    }
    return found;
}

bool carries(const Reported& unit, const std::string& id)
{
    return std::find(unit.modifiers.begin(), unit.modifiers.end(), id) != unit.modifiers.end();
}

TEST_F(ProvingGroundRunTest, ThePoisonTowersArrowsPoisonTheGruntsTheyHitWhoDieSoonerThanTheWardedOnes)
{
    // The poison tower goes up on the poison holder; the grunts are called at once, the warded grunts
    // (the poison cannot touch them) come on their own; a report every half second.
    std::string text = "1 tower 0 upgrade_tower poison_tower_1\n";
    for (int frame = 30; frame <= 3300; frame += 30) {
        text += std::to_string(frame) + " report\n";
        if (frame == 60) text += "60 call_wave\n";
    }
    text += "3300 end\n";
    const std::string script = _dir.write("poison.txt", text);
    ASSERT_EQ(run("modifier ground", script, "7", "first", "3300"), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "the tower is built and the wave called\n" << output();
    const std::string lines = trace("first");

    // Kills: where each fell, and the poison's burst where a poisoned grunt fell, at once.
    std::map<std::string, std::vector<float>> fellAt;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, kind, type, place, event;
        words >> frame >> kind >> type >> place >> event;
        if (kind != "unit" || event != "killed") continue;
        fellAt[type].push_back(std::stof(place));
        const bool burst =
            lines.find(frame + " object fx_with_animation BQCOWithAnimation - " + place + " decals created") !=
            std::string::npos;
        EXPECT_EQ(burst, type == "mailed_grunt") << line << ": only the poisoned burst";
    }
    ASSERT_EQ(fellAt["mailed_grunt"].size(), 5u) << lines;
    ASSERT_FALSE(fellAt["warded_grunt"].empty()) << lines;
    const auto mean = [](const std::vector<float>& values) {
        float sum = 0.0f;
        for (float value : values) sum += value;
        return sum / static_cast<float>(values.size());
    };
    // The same road, spacing and tower: poisoned, every grunt falls, and earlier on the road.
    EXPECT_LT(fellAt["warded_grunt"].size(), fellAt["mailed_grunt"].size());
    EXPECT_LT(mean(fellAt["mailed_grunt"]), mean(fellAt["warded_grunt"]));

    // The reports: the poison only on grunts its arrows hit, never on a warded grunt, whom the armour loss
    // after it in the arrows' list still reaches.
    // The mailed grunts come in their full mail (20), which the armour loss wears down.
    int poisoned = 0, corroded = 0, unmailed = 0;
    int lastGruntReport = -1;
    for (const Reported& unit : enemiesReported(first)) {
        SCOPED_TRACE(std::to_string(unit.frame) + " " + unit.type);
        if (unit.type == "mailed_grunt") {
            lastGruntReport = unit.frame;
            EXPECT_LE(unit.armor, 20);
            if (!carries(unit, "poison_corrosion") && unit.health == 16) {
                EXPECT_EQ(unit.armor, 20);
            }
            if (carries(unit, "poison_corrosion") && unit.armor < 20) ++unmailed;
        }
        if (carries(unit, "modifier_poison")) {
            ++poisoned;
            EXPECT_EQ(unit.type, "mailed_grunt");
            EXPECT_LT(unit.health, 16) << "hit by an arrow";
        }
        if (unit.type == "warded_grunt" && carries(unit, "poison_corrosion")) ++corroded;
    }
    EXPECT_GE(poisoned, 10);
    EXPECT_GE(corroded, 1);
    EXPECT_GE(unmailed, 1) << "the armour loss shows on a mailed grunt";
    // Once the last grunt has fallen nothing carries the poison.
    for (const Reported& unit : enemiesReported(first)) {
        if (unit.frame > lastGruntReport) {
            EXPECT_FALSE(carries(unit, "modifier_poison")) << unit.frame;
        }
    }

    ASSERT_EQ(run("modifier ground", script, "7", "second", "3300"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

// The modifier ground's second road, as the ground lays it out: a plain stretch, the mud and the blessing
// (first and last x of each); its units walk at y 130, 15 points either side at most.
constexpr float kPlain[] = {60.0f, 256.0f};
constexpr float kMud[] = {263.0f, 459.0f};
constexpr float kBlessing[] = {600.0f, 1060.0f};
constexpr float kSecondRoadTop = 160.0f;

bool within(float x, const float (&stretch)[2], float margin)
{
    return x >= stretch[0] + margin && x <= stretch[1] - margin;
}

TEST_F(ProvingGroundRunTest, OnTheSecondRoadTheMudHalvesTheGruntsSpeedAndTheBlessingBlocksThreeArrows)
{
    // The short bow goes up by the second road, the first wave is called; a report every 10 frames.
    std::string text = "1 tower 4 upgrade_tower short_bow_tower_1\n";
    for (int frame = 10; frame < 3000; frame += 10) {
        text += std::to_string(frame) + " report\n";
        if (frame == 60) text += "60 call_wave\n";
    }
    text += "3000 end\n";
    const std::string script = _dir.write("roads.txt", text);
    ASSERT_EQ(run("modifier ground", script, "11", "first", "3000"), 0) << output();
    const engine::ValueMap first = report("first");
    EXPECT_EQ(first.at("errors").asInt(), 0) << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "the short bow is built\n" << output();

    // Per report, the walkers of the second road: inside the mud they carry it and walk at half speed,
    // elsewhere at their own; as many reports find them in the mud as in twice the plain stretch.
    int inPlain = 0, inMud = 0, blessed = 0;
    for (const engine::Value& entry : first.at("unit_reports").asValueVector()) {
        const int frame = entry.asValueMap().at("frame").asInt();
        for (const engine::Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const engine::ValueMap& fields = unit.asValueMap();
            if (fields.at("army").asInt() != 0 || fields.at("y").asFloat() > kSecondRoadTop) continue;
            const std::string type = fields.at("type").asString();
            SCOPED_TRACE(std::to_string(frame) + " " + type);
            const float x = fields.at("x").asFloat();
            std::set<std::string> ids;
            for (const engine::Value& id : fields.at("modifiers").asValueVector()) ids.insert(id.asString());
            if (within(x, kPlain, 0.0f)) ++inPlain;
            if (within(x, kMud, 0.0f)) ++inMud;
            if (within(x, kMud, 10.0f)) {
                EXPECT_EQ(ids.count("mud"), 1u);
                EXPECT_FLOAT_EQ(fields.at("speed_factor").asFloat(), 0.5f);
            } else if (x < kMud[0] - 10.0f || x > kMud[1] + 10.0f) {
                EXPECT_EQ(ids.count("mud"), 0u);
                EXPECT_FLOAT_EQ(fields.at("speed_factor").asFloat(), 1.0f);
            }
            if (ids.count("blessing") != 0) {
                ++blessed;
                EXPECT_EQ(type, "grunt") << "the wary grunts are passed over";
                EXPECT_TRUE(within(x, kBlessing, -10.0f)) << x;
            }
        }
    }
    ASSERT_GT(inPlain, 0);
    EXPECT_NEAR(static_cast<float>(inMud) / static_cast<float>(inPlain), 2.0f, 0.2f) << inMud << " / " << inPlain;
    EXPECT_GE(blessed, 1);

    // Arrows that struck each kind, and kills: every walker falls to the bow, a blessed grunt after three
    // arrows more than a wary one.
    std::map<std::string, int> hits, kills;
    const std::string lines = trace("first");
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string frame, kind, second, third, fourth;
        words >> frame >> kind >> second >> third >> fourth;
        if (kind == "bullet" && third == "hit") ++hits[fourth];
        if (kind == "unit" && fourth == "killed") ++kills[second];
    }
    ASSERT_EQ(kills["grunt"], 3) << lines;
    ASSERT_EQ(kills["wary_grunt"], 3) << lines;
    const float extra = static_cast<float>(hits["grunt"] - hits["wary_grunt"]) / 3.0f;
    EXPECT_NEAR(extra, 3.0f, 1.0f) << hits["grunt"] << " arrows on grunts, " << hits["wary_grunt"] << " on wary grunts";

    ASSERT_EQ(run("modifier ground", script, "11", "second", "3000"), 0) << output();
    EXPECT_EQ(trace("second"), lines);
    EXPECT_EQ(bqtest::readReport(_dir.file("second.plist")), bqtest::readReport(_dir.file("first.plist")));
}

} // namespace
