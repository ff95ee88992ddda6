/*
 * Checks how snow is built from a settings map, how particles fade in, and how a level puts snow
 * on its top layer. The factory tests change one part of a common settings map and read the
 * resulting system back. The fade tests switch emission off, add particles by hand and step time
 * in exact amounts, so ages, fades and drawn alpha can be worked out on paper. The random
 * generator, the saved profile and the frame cache are shared state that some tests set before
 * creating a system.
 */
#include "game/gameplay/BQParticleFactory.h"
#include "game/gameplay/BQParticleSystemQuadExtended.h"

#include "engine/renderer/Texture2D.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQRandom.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerTop.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::ParticleSystem;
using engine::ParticleSystemQuad;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

ValueMap snowSettings()
{
    // Some values carry fractions on purpose: 12.7, 2.9 and 7.9 must come out as 12, 2 and 7,
    // while the life values 30.5 and 5.25 must keep theirs. The shortest possible life is 30.5 -
    // 5.25 = 25.25 s, so no flake dies within the 5 s that the tests run.
    return ValueMap{{"particles", Value(50)},
                    {"start_size", Value(12.7f)},
                    {"start_size_var", Value(3)},
                    {"end_size", Value(20)},
                    {"end_size_var", Value(2.9f)},
                    {"speed", Value(30)},
                    {"speed_var", Value(4)},
                    {"gravity", bqtest::point(3, -20)},
                    {"tangential", Value(6)},
                    {"tangential_var", Value(1)},
                    {"life", Value(30.5f)},
                    {"life_var", Value(5.25f)},
                    {"emission", Value(7.9f)}};
}

// A particle file of one white particle kind: no variances, alpha 1 to 0 over a 4 s life, no emission of its own
// once the test sets the rate to 0.
ValueMap particleFile(int capacity)
{
    // Start and finish colours differ only in alpha, so a particle's own alpha falls by 0.25 a
    // second and is easy to tell apart from the fade-in factor.
    return ValueMap{{"maxParticles", Value(capacity)},
                    {"emitterType", Value(0)},
                    {"duration", Value(-1.0f)},
                    {"particleLifespan", Value(4.0f)},
                    {"startParticleSize", Value(8.0f)},
                    {"finishParticleSize", Value(-1.0f)},
                    {"startColorRed", Value(1.0f)},
                    {"startColorGreen", Value(1.0f)},
                    {"startColorBlue", Value(1.0f)},
                    {"startColorAlpha", Value(1.0f)},
                    {"finishColorRed", Value(1.0f)},
                    {"finishColorGreen", Value(1.0f)},
                    {"finishColorBlue", Value(1.0f)},
                    {"finishColorAlpha", Value(0.0f)}};
}

class BQParticleGLTest : public bqtest::LevelGLTest {
protected:
    static ParticleSystemQuad* snow(const ValueMap& settings)
    {
        ParticleSystemQuad* system = BQParticleFactory::createParticleSystem(settings);
        // A fatal assertion cannot be used in a function that returns a value, so callers repeat
        // the null check with ASSERT_NE before using the system.
        EXPECT_NE(system, nullptr);
        return system;
    }

    static BQParticleSystemQuadExtended* fading(float fadeIn, int capacity = 4)
    {
        BQParticleSystemQuadExtended* system = BQParticleSystemQuadExtended::create(particleFile(capacity));
        EXPECT_NE(system, nullptr);
        // With a rate of 0, update() adds no particles of its own. The tests decide through
        // addParticles() when each one is born and which slot it takes.
        system->setEmissionRate(0.0f);
        system->setFadeInTime(fadeIn);
        return system;
    }

    // Reads one corner of the quad, which is the colour sent for drawing, not the particle's
    // stored colour. Alpha is cut down to a whole byte: 0.75 x 255 = 191.25 becomes 191.
    static int drawnAlpha(const ParticleSystemQuad* system, int slot) { return system->getQuads()[slot].bl.colors.a; }
};

TEST_F(BQParticleGLTest, SettingsWithoutAKeyAreLaidOnTheSnowPreset)
{
    ParticleSystemQuad* system = snow(snowSettings());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 50);
    EXPECT_EQ(system->getStartSize(), 12.0f) << "integers are truncated first";
    EXPECT_EQ(system->getStartSizeVar(), 3.0f);
    EXPECT_EQ(system->getEndSize(), 20.0f);
    EXPECT_EQ(system->getEndSizeVar(), 2.0f);
    EXPECT_EQ(system->getSpeed(), 30.0f);
    EXPECT_EQ(system->getSpeedVariance(), 4.0f);
    EXPECT_EQ(system->getGravity(), Vec2(3, -20));
    EXPECT_EQ(system->getTangentialAcceleration(), 6.0f);
    EXPECT_EQ(system->getTangentialAccelVariance(), 1.0f);
    EXPECT_EQ(system->getLife(), 30.5f);
    EXPECT_EQ(system->getLifeVar(), 5.25f);
    EXPECT_EQ(system->getEmissionRate(), 7.0f);
    // The settings have no entry for the position, so this point and the relative position type
    // come from the factory.
    EXPECT_EQ(system->getPosition(), Vec2(512, 778));
    EXPECT_EQ(system->getPositionType(), ParticleSystem::PositionType::RELATIVE);
    // Defaults and what the preset keeps.
    EXPECT_EQ(system->getPosVar(), Vec2(562, 0));
    EXPECT_EQ(system->getAngle(), -90.0f);
    EXPECT_EQ(system->getAngleVar(), 5.0f);
    EXPECT_EQ(system->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getRadialAccelVariance(), 1.0f);
    EXPECT_EQ(system->getEndColor().a, 0.0f);
    EXPECT_FALSE(system->isBlendAdditive());
    EXPECT_EQ(system->getTexture(), engine::ParticleSnow::getDefaultTexture());
}

TEST_F(BQParticleGLTest, AngleAndPositionVarianceWhenGiven)
{
    ValueMap settings = snowSettings();
    // The half degree must survive, so the angle is not truncated as the sizes and the emission
    // rate are.
    settings["angle"] = Value(-60.5f);
    settings["angle_var"] = Value(12);
    settings["position_var"] = bqtest::point(100, 7);
    ParticleSystemQuad* system = snow(settings);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getAngle(), -60.5f);
    EXPECT_EQ(system->getAngleVar(), 12.0f);
    EXPECT_EQ(system->getPosVar(), Vec2(100, 7));
}

TEST_F(BQParticleGLTest, TheKeysSubMapForThePlayersGraphicsQualityOverridesTheSettings)
{
    const auto quality = [](int particles, int speed) {
        return Value(ValueMap{{"particles", Value(particles)}, {"speed", Value(speed)}});
    };
    // "emission" sits beside the quality maps instead of inside one. It must be ignored, which
    // leaves the rate at 7 from the settings.
    writeAssetPlist("commons_settings.plist",
                    {{"snow_light", Value(ValueMap{{"low", quality(20, 1)},
                                                   {"medium", quality(30, 2)},
                                                   {"high", quality(200, 3)},
                                                   {"emission", Value(99)}})}});
    ValueMap settings = snowSettings();
    settings["key"] = Value("snow_light");
    // Differs from all the quality maps, so a result of 80 would show that the override did not
    // happen.
    settings["particles"] = Value(80);
    const struct {
        int profile;
        int particles;
        float speed;
    } cases[] = {{0, 20, 1}, {1, 30, 2}, {2, 200, 3}, {7, 200, 3}, {-1, 200, 3}};
    {
        // This has to run before the loop, which overwrites the saved profile and would hide the
        // value a new save starts with.
        ParticleSystemQuad* system = snow(settings);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), 200) << "a new save holds profile 2";
    }
    for (const auto& c : cases) {
        BQGameSave::getInstance()->setGlobalConfigurationValue("profile", Value(c.profile));
        ParticleSystemQuad* system = snow(settings);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), c.particles) << c.profile;
        EXPECT_EQ(system->getSpeed(), c.speed) << c.profile;
        EXPECT_EQ(system->getEmissionRate(), 7.0f) << "only the sub-map applies";
        EXPECT_EQ(system->getLife(), 30.5f) << "what the sub-map leaves stays";
    }
}

TEST_F(BQParticleGLTest, AMissingCommonEntryOrSubMapLeavesTheSettingsAlone)
{
    // The save still has its initial profile 2, so "high" is looked up. An entry with only "low"
    // counts as having no match: its 5 particles are not used as a substitute.
    writeAssetPlist("commons_settings.plist",
                    {{"snow_low_only", Value(ValueMap{{"low", Value(ValueMap{{"particles", Value(5)}})}})}});
    for (const char* key : {"snow_low_only", "no_such_entry"}) {
        ValueMap settings = snowSettings();
        settings["key"] = Value(key);
        bqtest::CaptureStdout capture;
        ParticleSystemQuad* system = snow(settings);
        const std::string log = capture.finish();
        ASSERT_NE(system, nullptr) << key;
        // In both cases the system is still created with the 50 particles from the settings, and
        // the problem shows only in the log.
        EXPECT_EQ(system->getTotalParticles(), 50) << key;
        EXPECT_NE(log.find("ERROR"), std::string::npos) << key;
    }
}

TEST_F(BQParticleGLTest, AnAbsentGravityReadsAsNoneAndIsLogged)
{
    ValueMap settings = snowSettings();
    settings.erase("gravity");
    bqtest::CaptureStdout capture;
    ParticleSystemQuad* system = snow(settings);
    // The log must name the absent key in quotes, so that a bad settings file can be traced to the
    // entry at fault.
    EXPECT_NE(capture.finish().find("\"gravity\""), std::string::npos);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getGravity(), Vec2(0, 0));
}

TEST_F(BQParticleGLTest, TheImageFrameGivesTextureAndRectangle)
{
    // Two frames share the sheet, so the snowflake's rectangle covers only part of the texture.
    // Using the texture without the rectangle would draw both images on each flake.
    writeSheet("weather.plist", "weather.png", {{"pad.png", 6, 6}, {"snowflake.png", 8, 4}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("weather.plist");
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("snowflake.png");
    ASSERT_NE(frame, nullptr);
    ValueMap settings = snowSettings();
    settings["image"] = Value("snowflake.png");
    ParticleSystemQuad* system = snow(settings);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), frame->getTexture());
    const float width = static_cast<float>(frame->getTexture()->getPixelsWide());
    const auto& corner = system->getQuads()[0];
    // Texture coordinates are the pixel edges divided by the texture's width. They are already set
    // on the first quad although no particle has been emitted yet.
    EXPECT_FLOAT_EQ(corner.bl.texCoords.u, frame->getRectInPixels().getMinX() / width);
    EXPECT_FLOAT_EQ(corner.br.texCoords.u, frame->getRectInPixels().getMaxX() / width);

    // A name that is not in the frame cache is logged, and the system falls back to the default
    // snow texture instead of failing.
    settings["image"] = Value("not_loaded.png");
    bqtest::CaptureStdout capture;
    system = snow(settings);
    EXPECT_NE(capture.finish().find("not_loaded.png"), std::string::npos);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), engine::ParticleSnow::getDefaultTexture());
}

TEST_F(BQParticleGLTest, SnowDrawsFromThePresentationStreamOnly)
{
    // Seeds the generator, lets 5 s of snow fall in one update and returns the x positions of the
    // live particles. It also passes out the next gameplay number, which would differ if the snow
    // had taken any from that stream.
    const auto fallen = [](std::uint64_t seed, std::uint32_t& nextGameplay) {
        BQRandom::getInstance()->setSeed(seed);
        ParticleSystemQuad* system = snow(snowSettings());
        system->update(5.0f);
        nextGameplay = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
        const engine::ParticleData& p = system->getParticleData();
        // Only the first getParticleCount() entries belong to live particles, so the copy stops
        // there.
        return std::vector<float>(p.posx, p.posx + system->getParticleCount());
    };
    std::uint32_t gameplayA = 0;
    std::uint32_t gameplayB = 0;
    const std::vector<float> first = fallen(7, gameplayA);
    const std::vector<float> again = fallen(7, gameplayB);
    EXPECT_EQ(first.size(), 35u) << "7 per second for 5 s";
    EXPECT_EQ(first, again) << "the same seed, the same snow";
    // A different seed must give other positions; otherwise the equality above would also hold for
    // snow that is not random at all.
    EXPECT_NE(first, fallen(8, gameplayB));
    BQRandom::getInstance()->setSeed(7);
    // Seeding afresh and drawing straight away gives the first gameplay number of seed 7. It
    // equals the one drawn after the snowfall only if the snow left that stream untouched.
    EXPECT_EQ(gameplayA, BQRandom::getInstance()->next(BQRandom::Stream::Gameplay)) << "no gameplay draw taken";
}

TEST_F(BQParticleGLTest, AParticleFadesInOverItsTimeWithoutChangingItsColourCourse)
{
    BQParticleSystemQuadExtended* faded = fading(2.0f);
    BQParticleSystemQuadExtended* plain = fading(0.0f);
    // Both systems go through the same steps and differ only in fade-in time, so any difference in
    // drawn alpha comes from the fade.
    for (BQParticleSystemQuadExtended* system : {faded, plain}) {
        system->addParticles(1);
        ASSERT_EQ(system->getAges()[0], 0.0f);
        system->update(1.0f);
    }
    EXPECT_EQ(faded->getAges()[0], 1.0f);
    // An age of 1 s over a fade-in time of 2 s gives 0.5.
    EXPECT_EQ(faded->getFades()[0], 0.5f);
    // 1 s into a 4 s life the particle's own alpha is 0.75.
    EXPECT_FLOAT_EQ(plain->getParticleData().colorA[0], 0.75f);
    EXPECT_EQ(drawnAlpha(plain, 0), 191);
    // 0.5 x 0.75 x 255 = 95.6, cut to 95.
    EXPECT_EQ(drawnAlpha(faded, 0), 95) << "half of 0.75";
    // The fade is applied to the drawn colour only. Writing it back to the stored colour would
    // disturb the particle's own course from 1 to 0 and compound with each update.
    EXPECT_EQ(faded->getParticleData().colorA[0], plain->getParticleData().colorA[0]);
    for (BQParticleSystemQuadExtended* system : {faded, plain}) system->update(1.0f);
    EXPECT_EQ(faded->getFades()[0], 1.0f);
    EXPECT_EQ(drawnAlpha(faded, 0), drawnAlpha(plain, 0));
    EXPECT_FLOAT_EQ(faded->getParticleData().colorA[0], 0.5f);
    // At 3 s the plain ratio would be 3/2 = 1.5. The drawn alphas stay equal only if the factor
    // stops at 1.
    for (BQParticleSystemQuadExtended* system : {faded, plain}) system->update(1.0f);
    EXPECT_EQ(drawnAlpha(faded, 0), drawnAlpha(plain, 0)) << "full alpha from 2 s on";
}

TEST_F(BQParticleGLTest, WithoutAFadeInTimeEveryParticleIsDrawnAtFullAlphaFromBirth)
{
    // Zero and negative times both mean no fade-in. With -1, a plain division would give a
    // negative factor from the first second on.
    for (float fadeIn : {0.0f, -1.0f}) {
        BQParticleSystemQuadExtended* system = fading(fadeIn);
        system->addParticles(1);
        // A step of zero length fills in fades and quads while the age is still exactly 0, the one
        // moment when a fade time of 0 would lead to 0/0.
        system->update(0.0f);
        ASSERT_EQ(system->getParticleCount(), 1);
        EXPECT_EQ(system->getFades()[0], 1.0f) << fadeIn << ": age 0 is not divided by 0";
        EXPECT_EQ(drawnAlpha(system, 0), 255) << fadeIn;
        system->update(1.0f);
        EXPECT_EQ(system->getFades()[0], 1.0f) << fadeIn;
        EXPECT_EQ(drawnAlpha(system, 0), 191) << fadeIn;
    }
}

// Live particles are kept packed at the front, so when one dies the last one takes over its slot.
// The age list must make the same move, or the moved particle would continue with the dead one's
// age and fade.
TEST_F(BQParticleGLTest, ASlotRefilledByTheLastParticleTakesItsAge)
{
    BQParticleSystemQuadExtended* system = fading(2.0f);
    // The life is given to a particle when it is added, so the first lasts 1.4 s and the later
    // ones 4 s.
    system->setLife(1.4f);
    system->addParticles(1);
    system->update(1.0f);
    system->setLife(4.0f);
    system->addParticles(1);
    system->update(0.25f);
    system->addParticles(1);
    ASSERT_EQ(system->getParticleCount(), 3);
    // Ages reach 1.5, 0.5 and 0.25 s. The first passes 1.4 and dies, so the third moves to slot 0
    // and the second stays in slot 1.
    system->update(0.25f);
    ASSERT_EQ(system->getParticleCount(), 2) << "the first particle's life ended";
    EXPECT_EQ(system->getAges()[0], 0.25f) << "the last particle moved into the first slot";
    EXPECT_EQ(system->getAges()[1], 0.5f);
    EXPECT_EQ(system->getFades()[0], 0.125f);
    // The fade is 0.25 / 2 = 0.125 and the particle's own alpha is 1 - 0.25 / 4 = 0.9375. The
    // product with 255 is about 29.9, which the cast cuts to 29, as in the quad.
    EXPECT_EQ(drawnAlpha(system, 0), static_cast<int>(0.125f * 0.9375f * 255.0f));
}

TEST_F(BQParticleGLTest, TheListsFollowTheCapacity)
{
    BQParticleSystemQuadExtended* system = fading(1.0f, 3);
    EXPECT_EQ(system->getAges().size(), 3u);
    EXPECT_EQ(system->getFades().size(), 3u);
    // Raising the capacity after creation must lengthen both lists too, since the update below
    // writes an age for slot 39 where there was room for only three.
    system->setTotalParticles(40);
    system->addParticles(40);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 40);
    ASSERT_EQ(system->getAges().size(), 40u);
    EXPECT_EQ(system->getAges()[39], 0.25f);
    // One particle over the limit makes create() return null instead of a system with a reduced
    // capacity.
    EXPECT_EQ(BQParticleSystemQuadExtended::create(particleFile(ParticleSystem::MAX_PARTICLES + 1)), nullptr);
}

TEST_F(BQParticleGLTest, TheLevelsSnowFallsOnTheTopLayerFiveSecondsIn)
{
    BQGameplayScene* scene = runGameplayScene(1);
    EXPECT_EQ(scene->getSnowParticles(), nullptr);
    scene->createSnowParticles(snowSettings());
    ParticleSystemQuad* snowfall = scene->getSnowParticles();
    ASSERT_NE(snowfall, nullptr);
    EXPECT_EQ(snowfall->getParent(), scene->getTopLayer());
    EXPECT_EQ(snowfall->getLocalZOrder(), 1);
    // Right after creation the snow already has 5 s behind it, so the level opens with flakes on
    // the screen instead of an empty sky filling up.
    EXPECT_EQ(snowfall->getParticleCount(), 35) << "7 per second for 5 s";
    EXPECT_FLOAT_EQ(snowfall->getElapsed(), 5.0f);
    // A second snow takes the place of the first.
    ValueMap heavier = snowSettings();
    // 10 per second for 5 s gives exactly 50, which is also the capacity in the settings, so none
    // are held back.
    heavier["emission"] = Value(10);
    scene->createSnowParticles(heavier);
    // The old pointer is only compared here, not followed, because the system it points to has
    // been replaced and may no longer exist.
    ASSERT_NE(scene->getSnowParticles(), snowfall);
    EXPECT_EQ(scene->getSnowParticles()->getParticleCount(), 50);
    // Counting the layer's particle children shows that the first snow was taken off the layer,
    // which the changed pointer alone would not prove.
    int inTop = 0;
    for (engine::Node* child : scene->getTopLayer()->getChildren()) {
        if (dynamic_cast<ParticleSystemQuad*>(child) != nullptr) ++inTop;
    }
    EXPECT_EQ(inTop, 1);
}

} // namespace
