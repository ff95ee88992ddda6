/*
 * Exercises the particle system from property list to particle arrays: loading and refusing
 * dictionaries, finding textures and blend functions, drawing random values, moving particles, and
 * emitting and removing them. Loading tests build a ParticleSystemQuad or a probe from an edited
 * copy of one shared dictionary and read the result back through getters. Movement and emission
 * tests take a quiet probe, set its properties, add particles by hand and step update() with
 * chosen times, then compare the raw arrays with values worked out on paper. Properties have to be
 * set before addParticles(), because a particle takes its life, start values and rates of change
 * at birth. The process random generator, the render back end and the texture cache are shared
 * state, so tests that depend on them seed, restore or name what they use.
 */
#include "engine/scene/ParticleSystem.h"
#include "tests/support/Base64Encode.h"

#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "tests/engine/scene/ParticleProbe.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::ParticleSystem;
using engine::ParticleSystemQuad;
using engine::Value;
using engine::ValueMap;
using engine::Vec2;

using Probe = bqtest::ParticleProbe;

using bqtest::base64;

// Copies the characters of a string into the byte container that the gzip and base64 helpers take;
// embedded zero bytes survive because the copy runs over iterators, not up to a terminator.
bqtest::Bytes bytesOf(const std::string& text)
{
    return bqtest::Bytes(text.begin(), text.end());
}

// Base for all the tests here: adds a fixed random seed to the sprite fixture, and a factory for
// probes that do nothing on their own.
class ParticleSystemTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // Emission draws from std::rand() unless a seed source is set, so a fixed seed gives each
        // test the same draws on every run, whatever ran before it.
        std::srand(1234);
    }

    // A system that only moves what the test emits: zero variances, long lives, no automatic emission.
    Probe* still(int particles = 10)
    {
        // With a rate of 0 and an endless duration the system stays active without emitting, so
        // the particle count changes just through addParticles() and expiry. A life of 100 s
        // outlasts the short steps used here, and GROUPED starts particles at the node's own
        // origin, so positions can be checked without adding the node's place. Tests override
        // single properties afterwards, before they emit.
        Probe* probe = Probe::make(particles);
        probe->setLife(100.0f);
        probe->setEmissionRate(0.0f);
        probe->setDuration(ParticleSystem::DURATION_INFINITY);
        probe->setPositionType(ParticleSystem::PositionType::GROUPED);
        return probe;
    }
};

// ---- the property list ----

ValueMap gravityDictionary()
{
    // Values inside a group differ from each other (start colour 0.1, 0.2, 0.3, 0.4), so a loader
    // that swaps two components is caught. There is no texture key, which lets the other tests add
    // their own. Tests get a fresh map by value and may change it freely.
    return ValueMap{
        {"maxParticles", Value(50)},
        {"angle", Value(30.0f)},
        {"angleVariance", Value(4.0f)},
        {"duration", Value(3.5f)},
        {"blendFuncSource", Value(770)},
        {"blendFuncDestination", Value(1)},
        {"startColorRed", Value(0.1f)},
        {"startColorGreen", Value(0.2f)},
        {"startColorBlue", Value(0.3f)},
        {"startColorAlpha", Value(0.4f)},
        {"startColorVarianceRed", Value(0.01f)},
        {"startColorVarianceGreen", Value(0.02f)},
        {"startColorVarianceBlue", Value(0.03f)},
        {"startColorVarianceAlpha", Value(0.04f)},
        {"finishColorRed", Value(0.5f)},
        {"finishColorGreen", Value(0.6f)},
        {"finishColorBlue", Value(0.7f)},
        {"finishColorAlpha", Value(0.8f)},
        {"finishColorVarianceRed", Value(0.05f)},
        {"finishColorVarianceGreen", Value(0.06f)},
        {"finishColorVarianceBlue", Value(0.07f)},
        {"finishColorVarianceAlpha", Value(0.08f)},
        {"startParticleSize", Value(12.0f)},
        {"startParticleSizeVariance", Value(2.0f)},
        {"finishParticleSize", Value(20.0f)},
        {"finishParticleSizeVariance", Value(3.0f)},
        {"sourcePositionx", Value(40.0f)},
        {"sourcePositiony", Value(60.0f)},
        {"sourcePositionVariancex", Value(5.0f)},
        {"sourcePositionVariancey", Value(6.0f)},
        {"rotationStart", Value(10.0f)},
        {"rotationStartVariance", Value(1.0f)},
        {"rotationEnd", Value(90.0f)},
        {"rotationEndVariance", Value(9.0f)},
        {"emitterType", Value(0)},
        {"gravityx", Value(1.5f)},
        {"gravityy", Value(-9.5f)},
        {"speed", Value(30.0f)},
        {"speedVariance", Value(7.0f)},
        {"radialAcceleration", Value(2.0f)},
        {"radialAccelVariance", Value(0.5f)},
        {"tangentialAcceleration", Value(3.0f)},
        {"tangentialAccelVariance", Value(0.25f)},
        {"rotationIsDir", Value(true)},
        {"particleLifespan", Value(2.5f)},
        {"particleLifespanVariance", Value(0.5f)},
        {"yCoordFlipped", Value(-1)},
    };
}

// Creates a system from the full dictionary and compares it field by field through a table, so
// covering a new key takes one more row.
TEST_F(ParticleSystemTest, GravityDictionaryLoadsEveryField)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create(gravityDictionary());
    ASSERT_NE(system, nullptr);
    // Readers return float for all rows, so counts, enums and flags are converted and one
    // comparison serves the whole table.
    struct Field {
        const char* name;
        std::function<float(const ParticleSystemQuad*)> read;
        float expected;
    };
    // Some rows are derived, not copied. The emission rate is count over life, 50 / 2.5 = 20. The
    // source position lands on the node (40, 60) and leaves the emitter's own source position at
    // 0. Blend factor 770 is GL_SRC_ALPHA and 1 is GL_ONE. A freshly loaded system is expected to
    // be active.
    const std::vector<Field> fields = {
        {"totalParticles", [](auto* s) { return float(s->getTotalParticles()); }, 50},
        {"angle", [](auto* s) { return s->getAngle(); }, 30},
        {"angleVar", [](auto* s) { return s->getAngleVar(); }, 4},
        {"duration", [](auto* s) { return s->getDuration(); }, 3.5f},
        {"blend src", [](auto* s) { return float(s->getBlendFunc().src); }, GL_SRC_ALPHA},
        {"blend dst", [](auto* s) { return float(s->getBlendFunc().dst); }, GL_ONE},
        {"startColor.r", [](auto* s) { return s->getStartColor().r; }, 0.1f},
        {"startColor.g", [](auto* s) { return s->getStartColor().g; }, 0.2f},
        {"startColor.b", [](auto* s) { return s->getStartColor().b; }, 0.3f},
        {"startColor.a", [](auto* s) { return s->getStartColor().a; }, 0.4f},
        {"startColorVar.r", [](auto* s) { return s->getStartColorVar().r; }, 0.01f},
        {"startColorVar.g", [](auto* s) { return s->getStartColorVar().g; }, 0.02f},
        {"startColorVar.b", [](auto* s) { return s->getStartColorVar().b; }, 0.03f},
        {"startColorVar.a", [](auto* s) { return s->getStartColorVar().a; }, 0.04f},
        {"endColor.r", [](auto* s) { return s->getEndColor().r; }, 0.5f},
        {"endColor.g", [](auto* s) { return s->getEndColor().g; }, 0.6f},
        {"endColor.b", [](auto* s) { return s->getEndColor().b; }, 0.7f},
        {"endColor.a", [](auto* s) { return s->getEndColor().a; }, 0.8f},
        {"endColorVar.r", [](auto* s) { return s->getEndColorVar().r; }, 0.05f},
        {"endColorVar.g", [](auto* s) { return s->getEndColorVar().g; }, 0.06f},
        {"endColorVar.b", [](auto* s) { return s->getEndColorVar().b; }, 0.07f},
        {"endColorVar.a", [](auto* s) { return s->getEndColorVar().a; }, 0.08f},
        {"startSize", [](auto* s) { return s->getStartSize(); }, 12},
        {"startSizeVar", [](auto* s) { return s->getStartSizeVar(); }, 2},
        {"endSize", [](auto* s) { return s->getEndSize(); }, 20},
        {"endSizeVar", [](auto* s) { return s->getEndSizeVar(); }, 3},
        {"node position x", [](auto* s) { return s->getPosition().x; }, 40},
        {"node position y", [](auto* s) { return s->getPosition().y; }, 60},
        {"sourcePosition x", [](auto* s) { return s->getSourcePosition().x; }, 0},
        {"posVar x", [](auto* s) { return s->getPosVar().x; }, 5},
        {"posVar y", [](auto* s) { return s->getPosVar().y; }, 6},
        {"startSpin", [](auto* s) { return s->getStartSpin(); }, 10},
        {"startSpinVar", [](auto* s) { return s->getStartSpinVar(); }, 1},
        {"endSpin", [](auto* s) { return s->getEndSpin(); }, 90},
        {"endSpinVar", [](auto* s) { return s->getEndSpinVar(); }, 9},
        {"mode", [](auto* s) { return float(s->getEmitterMode()); }, 0},
        {"gravity x", [](auto* s) { return s->getGravity().x; }, 1.5f},
        {"gravity y", [](auto* s) { return s->getGravity().y; }, -9.5f},
        {"speed", [](auto* s) { return s->getSpeed(); }, 30},
        {"speedVar", [](auto* s) { return s->getSpeedVariance(); }, 7},
        {"radialAccel", [](auto* s) { return s->getRadialAcceleration(); }, 2},
        {"radialAccelVar", [](auto* s) { return s->getRadialAccelVariance(); }, 0.5f},
        {"tangentialAccel", [](auto* s) { return s->getTangentialAcceleration(); }, 3},
        {"tangentialAccelVar", [](auto* s) { return s->getTangentialAccelVariance(); }, 0.25f},
        {"rotationIsDir", [](auto* s) { return float(s->getRotationIsDir()); }, 1},
        {"life", [](auto* s) { return s->getLife(); }, 2.5f},
        {"lifeVar", [](auto* s) { return s->getLifeVar(); }, 0.5f},
        {"emissionRate", [](auto* s) { return s->getEmissionRate(); }, 20},
        {"yCoordFlipped", [](auto* s) { return float(s->getYCoordFlipped()); }, -1},
        {"isActive", [](auto* s) { return float(s->isActive()); }, 1},
    };
    // The check is non-fatal, so one run reports all wrong fields by name instead of stopping at
    // the first.
    for (const Field& field : fields) EXPECT_FLOAT_EQ(field.read(system), field.expected) << field.name;
    EXPECT_EQ(system->getTexture(), nullptr);
}

// The same numbers are loaded with and without a configuration name. With a name the fractions are
// cut off, 100.7 to 100, 10.2 to 10 and 45.5 to 45; without one they are kept. The variances are
// whole numbers, so they read the same either way.
TEST_F(ParticleSystemTest, RadiusDictionaryReadsIntegersOnlyForNamedConfigurations)
{
    struct Case {
        const char* configName;
        float maxRadius, minRadius, rotatePerSecond;
    } cases[] = {{"", 100.7f, 10.2f, 45.5f}, {"named", 100, 10, 45}};
    for (const Case& c : cases) {
        ValueMap dictionary = {
            {"maxParticles", Value(5)},         {"emitterType", Value(1)},
            {"maxRadius", Value(100.7f)},       {"maxRadiusVariance", Value(4.0f)},
            {"minRadius", Value(10.2f)},        {"minRadiusVariance", Value(1.0f)},
            {"rotatePerSecond", Value(45.5f)},  {"rotatePerSecondVariance", Value(3.0f)},
            {"particleLifespan", Value(1.0f)},
        };
        // The key is added just when the case has a name to give, so the unnamed case covers a
        // dictionary that lacks the key altogether.
        if (*c.configName != '\0') dictionary["configName"] = Value(c.configName);
        ParticleSystemQuad* system = ParticleSystemQuad::create(dictionary);
        ASSERT_NE(system, nullptr) << c.configName;
        EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        EXPECT_EQ(system->getConfigName(), c.configName);
        EXPECT_FLOAT_EQ(system->getMaxRadius(), c.maxRadius) << c.configName;
        EXPECT_FLOAT_EQ(system->getMaxRadiusVariance(), 4.0f);
        EXPECT_FLOAT_EQ(system->getMinRadius(), c.minRadius) << c.configName;
        EXPECT_FLOAT_EQ(system->getMinRadiusVariance(), 1.0f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecond(), c.rotatePerSecond) << c.configName;
        EXPECT_FLOAT_EQ(system->getRotatePerSecondVariance(), 3.0f);
        // Absent key: flipped reads 1; gravity keys are not read in radius mode.
        EXPECT_EQ(system->getYCoordFlipped(), 1);
        // The rate is again count over life, 5 / 1.0, so it is derived in radius mode too.
        EXPECT_FLOAT_EQ(system->getEmissionRate(), 5.0f);
    }
}

// Named configurations store the source factor as a float: values past int saturate instead of converting
// out of range, as Value::asInt does for the destination factor.
TEST_F(ParticleSystemTest, HugeBlendFactorsSaturate)
{
    // The expected factors are unsigned views of int limits: 0x7FFFFFFF is the largest int and
    // 0x80000000 is the bit pattern of the smallest. NaN has no nearest limit and becomes 0.
    // Values in range are truncated, not rounded, so 770.9 gives 770.
    struct Case {
        Value source;
        Value destination;
        std::uint32_t src;
        std::uint32_t dst;
    } cases[] = {
        {Value(1e20f), Value(1e20), 0x7FFFFFFFu, 0x7FFFFFFFu},
        {Value(-1e20f), Value(-1e20), 0x80000000u, 0x80000000u},
        {Value(std::numeric_limits<float>::quiet_NaN()), Value(std::numeric_limits<double>::infinity()), 0u,
         0x7FFFFFFFu},
        {Value(770.9f), Value(771.2), 770u, 771u},
    };
    for (const Case& c : cases) {
        ValueMap dictionary = gravityDictionary();
        dictionary["configName"] = Value("named");
        dictionary["blendFuncSource"] = c.source;
        dictionary["blendFuncDestination"] = c.destination;
        ParticleSystemQuad* system = ParticleSystemQuad::create(dictionary);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getBlendFunc().src, c.src) << c.source.getDescription();
        EXPECT_EQ(system->getBlendFunc().dst, c.dst) << c.destination.getDescription();
    }
}

// Counterpart of the default seen in the gravity dictionary test, where the same keys moved the
// node instead of the emitter.
TEST_F(ParticleSystemTest, SourcePositionGoesToTheEmitterWhenNotCompatible)
{
    auto* probe = Probe::make(1);
    // The flag decides where the position goes while the dictionary is being read, so it must be
    // set before initWithDictionary(). That is why a probe is made first and then initialised
    // again, instead of using create().
    probe->setSourcePositionCompatible(false);
    ASSERT_TRUE(probe->initWithDictionary(gravityDictionary()));
    EXPECT_EQ(probe->getSourcePosition(), Vec2(40, 60));
    EXPECT_EQ(probe->getPosition(), Vec2(0, 0));
}

TEST_F(ParticleSystemTest, BadDictionariesAreRefused)
{
    // Each case spoils one key of an otherwise valid dictionary, so a null result can be put down
    // to that key. The modes in use are 0 for gravity and 1 for radius, which makes -1 and 2 the
    // nearest values outside the range.
    struct Case {
        const char* why;
        const char* key;
        Value value;
    } cases[] = {
        {"emitter type 2", "emitterType", Value(2)},
        {"emitter type -1", "emitterType", Value(-1)},
        {"count beyond the cap", "maxParticles", Value(2000000000)},
        {"negative count", "maxParticles", Value(-3)},
    };
    for (const Case& c : cases) {
        ValueMap dictionary = gravityDictionary();
        dictionary[c.key] = c.value;
        EXPECT_EQ(ParticleSystemQuad::create(dictionary), nullptr) << c.why;
    }
    // The cap is inclusive: exactly MAX_PARTICLES must still load. Together with the oversized
    // case above, this keeps the limit from turning into one that refuses its own maximum.
    ValueMap capped = gravityDictionary();
    capped["maxParticles"] = Value(ParticleSystem::MAX_PARTICLES);
    EXPECT_NE(ParticleSystemQuad::create(capped), nullptr);
}

// The rate is normally count over life, which has no usable value here: 50 / 0 is infinite and 50
// / -2 is negative. Such a system is still created, but with a rate of 0.
TEST_F(ParticleSystemTest, LifeThatIsNotPositiveTurnsEmissionOff)
{
    for (float life : {0.0f, -2.0f}) {
        ValueMap dictionary = gravityDictionary();
        dictionary["particleLifespan"] = Value(life);
        // With the variance at 0 no random draw can lift a single particle's life above zero.
        dictionary["particleLifespanVariance"] = Value(0.0f);
        ParticleSystemQuad* system = ParticleSystemQuad::create(dictionary);
        ASSERT_NE(system, nullptr) << life;
        EXPECT_EQ(system->getEmissionRate(), 0.0f) << life;
        // A whole second is long enough for a wrong rate to show up as particles.
        system->update(1.0f);
        EXPECT_EQ(system->getParticleCount(), 0) << life;
    }
}

// ---- textures ----

TEST_F(ParticleSystemTest, TextureNameFollowsTheDirectory)
{
    // The part of the name after the last slash is put behind the directory, so "other/spark.png"
    // with "fx/" gives "fx/spark.png". A name that already starts with the directory comes out
    // unchanged instead of having it twice.
    struct Case {
        const char* name;
        const char* directory;
        const char* expected;
    } cases[] = {
        {"other/spark.png", "fx/", "fx/spark.png"}, {"fx/spark.png", "fx/", "fx/spark.png"},
        {"spark.png", "fx/", "fx/spark.png"},       {"spark.png", "", "spark.png"},
        {"other/spark.png", "", "other/spark.png"}, {"", "fx/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Probe::textureNameInDirectory(c.name, c.directory), c.expected) << c.name;
}

TEST_F(ParticleSystemTest, TextureFileLoadsFromTheGivenDirectory)
{
    // The image exists just under "fx/", while the dictionary names another directory, so the load
    // can succeed only if the directory passed to initWithDictionary() replaces the one in the
    // name. The uneven size, 8 by 4, also shows swapped width and height.
    asset("fx/spark.png", bqtest::solidPng(8, 4));
    ValueMap dictionary = gravityDictionary();
    dictionary["textureFileName"] = Value("elsewhere/spark.png");
    auto* probe = Probe::make(1);
    ASSERT_TRUE(probe->initWithDictionary(dictionary, "fx/"));
    ASSERT_NE(probe->getTexture(), nullptr);
    EXPECT_EQ(probe->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(probe->getTexture()->getPixelsHigh(), 4);
    // The popup flag belongs to the FileUtils singleton, which the whole program shares, so it
    // must be on again once a load has finished.
    EXPECT_TRUE(engine::FileUtils::getInstance()->isPopupNotify());
}

TEST_F(ParticleSystemTest, EmbeddedGzipBase64TextureLoadsAndIsCachedUnderItsName)
{
    // The dictionary value is built inside out: PNG bytes, then gzip, then base64. The loader has
    // to undo these in the reverse order. No asset is registered under the name in this test, so
    // the texture comes from the embedded data.
    const bqtest::Bytes png = bytesOf(bqtest::solidPng(6, 3, 10, 20, 30, 255));
    ValueMap dictionary = gravityDictionary();
    dictionary["textureFileName"] = Value("embedded_spark.png");
    dictionary["textureImageData"] = Value(base64(bqtest::gzipBytes(png)));
    ParticleSystemQuad* system = ParticleSystemQuad::create(dictionary);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 6);
    EXPECT_EQ(system->getTexture()->getPixelsHigh(), 3);
    // Comparing pointers shows that the cache holds the very texture the system uses, not a second
    // one built from the same bytes.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("embedded_spark.png"), system->getTexture());
}

TEST_F(ParticleSystemTest, CorruptEmbeddedTextureFailsTheInit)
{
    // Each string breaks a different stage of the decoding: characters outside the base64
    // alphabet, valid base64 that is not gzip, and valid gzip whose content is not an image. All
    // three must fail the whole creation, unlike a missing file, which is tolerated in the next
    // test.
    const std::string cases[] = {
        "%%%%",
        base64(bytesOf("plain bytes that are not compressed")),
        base64(bqtest::gzipBytes(bytesOf("inflates, but is not an image"))),
    };
    for (const std::string& text : cases) {
        ValueMap dictionary = gravityDictionary();
        dictionary["textureFileName"] = Value("broken.png");
        dictionary["textureImageData"] = Value(text);
        EXPECT_EQ(ParticleSystemQuad::create(dictionary), nullptr) << text;
    }
}

// A texture that cannot be found is not an error for the system: creation succeeds and the texture
// stays null. Callers therefore have to expect a null texture from a system that loaded well.
TEST_F(ParticleSystemTest, MissingTextureLeavesASystemWithoutTexture)
{
    struct Case {
        const char* why;
        bool withData;
    } cases[] = {{"file missing, no data", false}, {"file missing, empty data", true}};
    for (const Case& c : cases) {
        ValueMap dictionary = gravityDictionary();
        dictionary["textureFileName"] = Value("nowhere.png");
        if (c.withData) dictionary["textureImageData"] = Value("");
        ParticleSystemQuad* system = ParticleSystemQuad::create(dictionary);
        ASSERT_NE(system, nullptr) << c.why;
        EXPECT_EQ(system->getTexture(), nullptr) << c.why;
        // An absent key would read as 1, so -1 shows that the rest of the dictionary was still
        // taken over after the texture failed to load.
        EXPECT_EQ(system->getYCoordFlipped(), -1) << c.why;
    }
}

// Covers how setTexture(), the blend function and the opacity flag depend on each other for
// straight and premultiplied alpha.
TEST_F(ParticleSystemTest, BlendFunctionFollowsTheTextureAlpha)
{
    engine::Texture2D* plain = texture(1, 1, {0xFFFFFFFF}, "plain");
    auto* premultiplied = new engine::Image();
    const bqtest::Bytes white = bqtest::texelBytes({0xFFFFFFFF});
    // The image is one texel of four bytes, and the last argument marks its colours as already
    // multiplied by alpha. The pixel is opaque white, so the two textures differ in that mark and
    // not in their visible colour.
    ASSERT_TRUE(premultiplied->initWithRawData(white.data(), 4, 1, 1, 8, true));
    engine::Texture2D* pre = director->getTextureCache()->addImage(premultiplied, "premultiplied");
    // The test holds the reference that came with new and gives it up once the cache has made a
    // texture from the image.
    premultiplied->release();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(pre, nullptr);
    struct Case {
        engine::Texture2D* texture;
        engine::BlendFunc blend;
        bool opacityModifyRGB;
        engine::BlendFunc additiveOff;
    } cases[] = {
        {plain, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, false, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {pre, engine::BlendFunc::ALPHA_PREMULTIPLIED, true, engine::BlendFunc::ALPHA_PREMULTIPLIED},
    };
    for (const Case& c : cases) {
        auto* probe = Probe::make(1);
        // Setting the texture alone picks the blend function; the probe is not told which one to
        // use.
        probe->setTexture(c.texture);
        EXPECT_EQ(probe->getBlendFunc(), c.blend);
        EXPECT_EQ(probe->isOpacityModifyRGB(), c.opacityModifyRGB);
        probe->setBlendAdditive(true);
        EXPECT_TRUE(probe->isBlendAdditive());
        EXPECT_EQ(probe->getBlendFunc(), engine::BlendFunc::ADDITIVE);
        // Turning additive blending off chooses the function from the texture again, so a
        // premultiplied texture returns to ALPHA_PREMULTIPLIED and not to one fixed default.
        probe->setBlendAdditive(false);
        EXPECT_FALSE(probe->isBlendAdditive());
        EXPECT_EQ(probe->getBlendFunc(), c.additiveOff);
    }
}

// ---- random values ----

TEST_F(ParticleSystemTest, RandomDrawsFollowTheSixteenBitGenerator)
{
    std::srand(77);
    // One rand() value, cut to 16 bits, seeds the batch.
    uint16_t state = uint16_t(std::rand() & 0xFFFF);
    // One generator step; the cast back to 16 bits is the modulo 65536.
    state = uint16_t(state * 33797u + 1u);
    // The low 15 bits map to the range from -1 up to but not including 1: 0 gives -1, 16384 gives
    // 0 and 32767 gives about 0.99994.
    const float r = float(state & 0x7FFF) / 16384.0f - 1.0f;

    Probe* probe = still();
    probe->setLife(10.0f);
    probe->setLifeVar(4.0f);
    // Seeding again right before the emission makes its first rand() call return the value used
    // above, whatever was drawn while the probe was set up.
    std::srand(77);
    probe->addParticles(1);
    // Life has to be the first value drawn in a batch for this to hold. With 10 and a variance of
    // 4 the result lies between 6 and 14.
    EXPECT_FLOAT_EQ(probe->data().timeToLive[0], 10.0f + 4.0f * r);

    // Every draw of a batch stays within its variance.
    probe->setLifeVar(0.0f);
    probe->setStartSize(20.0f);
    probe->setStartSizeVar(5.0f);
    probe->addParticles(9);
    // Slot 0 was born before the size settings changed, so the check starts at 1 and covers the
    // nine new particles. The lower bound of 20 - 5 can be reached, but the upper one cannot,
    // because a draw stays below 1; hence GE and LT.
    for (int i = 1; i < 10; ++i) {
        EXPECT_GE(probe->data().size[i], 15.0f);
        EXPECT_LT(probe->data().size[i], 25.0f);
    }
}

TEST_F(ParticleSystemTest, ASeedSourceReplacesTheProcessGenerator)
{
    // 0x12345 and 0x2345 share their low 16 bits, so the first two emissions must draw alike,
    // while 0xBEEF gives a different state.
    std::vector<std::uint32_t> seeds{0x12345u, 0x2345u, 0xBEEFu};
    // Hands out the seeds in order and drops each one used. The list is captured by reference so
    // the test can see what is left; there are seeds for exactly three calls, and front() on an
    // empty list would be undefined.
    auto source = [&seeds] {
        const std::uint32_t seed = seeds.front();
        seeds.erase(seeds.begin());
        return seed;
    };
    Probe* probe = still();
    probe->setLifeVar(50.0f);
    probe->setRandomSeedSource(source);
    std::srand(5);
    // Notes what rand() returns first after this seed. The generator is then seeded again, so if
    // the emissions drew from it, the later call would return a different number.
    const int untouched = std::rand();
    std::srand(5);
    probe->addParticles(1);
    probe->addParticles(1);
    probe->addParticles(1);
    EXPECT_EQ(std::rand(), untouched) << "the process generator is not drawn from";
    EXPECT_TRUE(seeds.empty()) << "one seed per emission";
    const float* ttl = probe->data().timeToLive;
    EXPECT_EQ(ttl[0], ttl[1]) << "seeds equal in their low 16 bits give equal draws";
    EXPECT_NE(ttl[0], ttl[2]);
}

// ---- movement ----

TEST_F(ParticleSystemTest, GravityModeMatchesHandComputation)
{
    // The velocity is updated before the position, which gives the n (n + 1) / 2 term. First row,
    // n = 3: y = 3 * 20 * 0.1 - 10 * 0.01 * 6 = 5.4 and x = 5 * 0.01 * 6 = 0.3. Radial row: speed
    // 0.4, then 0.8, so x = 10 + 0.04 + 0.08 = 10.12. Tangential acceleration acts a quarter turn
    // anticlockwise from the radial direction, so 3 * 0.1 * 0.1 moves the particle up by 0.03.
    struct Case {
        const char* why;
        Vec2 source;
        float angle, speed;
        Vec2 gravity;
        float radial, tangential;
        int flipped, steps;
        Vec2 expected;
    } cases[] = {
        // p = n v0 dt + g dt^2 n (n + 1) / 2 with dt 0.1.
        {"gravity and speed", {0, 0}, 90, 20, {5, -10}, 0, 0, 1, 3, {0.3f, 5.4f}},
        {"flipped on both axes", {0, 0}, 90, 20, {5, -10}, 0, 0, -1, 3, {-0.3f, -5.4f}},
        {"radial acceleration", {10, 0}, 0, 0, {0, 0}, 4, 0, 1, 2, {10.12f, 0}},
        {"tangential acceleration", {10, 0}, 0, 0, {0, 0}, 0, 3, 1, 1, {10, 0.03f}},
        {"speed along the angle", {0, 0}, 0, 10, {0, 0}, 0, 0, 1, 2, {2, 0}},
    };
    for (const Case& c : cases) {
        // The flip is only read from a property list.
        Probe* probe = Probe::make(10);
        ASSERT_TRUE(probe->initWithDictionary({{"maxParticles", Value(10)},
                                               {"particleLifespan", Value(100.0f)},
                                               {"duration", Value(-1.0f)},
                                               {"yCoordFlipped", Value(c.flipped)}}));
        probe->setPositionType(ParticleSystem::PositionType::GROUPED);
        // Loading derives a rate from count and life, here 10 / 100 = 0.1. Setting it to 0
        // afterwards keeps the particle added by hand the only one.
        probe->setEmissionRate(0.0f);
        // The radial and tangential rows start at (10, 0) because those accelerations need a
        // direction away from the origin, which a particle at (0, 0) does not have.
        probe->setSourcePosition(c.source);
        probe->setAngle(c.angle);
        probe->setSpeed(c.speed);
        probe->setGravity(c.gravity);
        probe->setRadialAcceleration(c.radial);
        probe->setTangentialAcceleration(c.tangential);
        probe->addParticles(1);
        // The number of steps matters, not just the total time: one step of 0.3 would put the
        // first row at y = 6 - 0.9 = 5.1 instead of 5.4.
        for (int i = 0; i < c.steps; ++i) probe->update(0.1f);
        ASSERT_EQ(probe->getParticleCount(), 1) << c.why;
        EXPECT_NEAR(probe->data().posx[0], c.expected.x, 1e-4) << c.why;
        EXPECT_NEAR(probe->data().posy[0], c.expected.y, 1e-4) << c.why;
    }
}

TEST_F(ParticleSystemTest, RotationIsDirFacesTheDirectionOfFlight)
{
    Probe* probe = still();
    probe->setSpeed(10.0f);
    probe->setAngle(30.0f);
    // This spin is there to be overridden; 77 in the result would mean the flag had no effect. The
    // expected rotation is the flight angle with its sign turned, 30 to -30.
    probe->setStartSpin(77.0f);
    probe->setRotationIsDir(true);
    probe->addParticles(1);
    EXPECT_NEAR(probe->data().rotation[0], -30.0f, 1e-4);
}

// After 1 s of a 2 s life the radius is half way from 100 to 50, so 75, and 90 degrees per second
// has turned the angle by a quarter circle. The special end value keeps the radius at its start
// value instead of being used as a number.
TEST_F(ParticleSystemTest, RadiusModeRadiusAndAngleAfterSteps)
{
    struct Case {
        float endRadius;
        float radius;
    } cases[] = {{50.0f, 75.0f}, {ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS, 100.0f}};
    for (const Case& c : cases) {
        Probe* probe = still();
        probe->setEmitterMode(ParticleSystem::Mode::RADIUS);
        // Replaces the long life from still() before the emission, since the change of radius per
        // second is spread over the particle's life.
        probe->setLife(2.0f);
        probe->setMaxRadius(100.0f);
        probe->setMinRadius(c.endRadius);
        probe->setRotatePerSecond(90.0f);
        probe->setAngle(0.0f);
        probe->addParticles(1);
        probe->update(0.5f);
        probe->update(0.5f);
        const float quarter = 3.14159265f / 2.0f;
        ASSERT_EQ(probe->getParticleCount(), 1);
        EXPECT_NEAR(probe->data().modeB.angle[0], quarter, 1e-5) << c.endRadius;
        EXPECT_NEAR(probe->data().modeB.radius[0], c.radius, 1e-4) << c.endRadius;
        EXPECT_NEAR(probe->data().posx[0], 0.0f, 1e-4) << c.endRadius;
        // At a quarter turn the particle sits at (0, -radius), so the offset from the centre is
        // negated.
        EXPECT_NEAR(probe->data().posy[0], -c.radius, 1e-4) << c.endRadius;
    }
}

TEST_F(ParticleSystemTest, ColourSizeAndSpinMoveToTheirEndValues)
{
    // One second is half of the 2 s life, so each property is half way: size 10 to 30 gives 20,
    // spin 0 to 180 gives 90, and the colour parts that change give 0.5. The special end size
    // leaves the size at 10.
    struct Case {
        float endSize;
        float size;
    } cases[] = {{30.0f, 20.0f}, {ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, 10.0f}};
    for (const Case& c : cases) {
        Probe* probe = still();
        probe->setLife(2.0f);
        probe->setStartSize(10.0f);
        probe->setEndSize(c.endSize);
        probe->setStartSpin(0.0f);
        probe->setEndSpin(180.0f);
        probe->setStartColor(engine::RGBAFloatColor(1, 0, 0, 1));
        probe->setEndColor(engine::RGBAFloatColor(0, 1, 0, 0));
        probe->addParticles(1);
        probe->update(1.0f);
        EXPECT_NEAR(probe->data().size[0], c.size, 1e-4) << c.endSize;
        EXPECT_NEAR(probe->data().rotation[0], 90.0f, 1e-4);
        EXPECT_NEAR(probe->data().colorR[0], 0.5f, 1e-5);
        EXPECT_NEAR(probe->data().colorG[0], 0.5f, 1e-5);
        EXPECT_NEAR(probe->data().colorA[0], 0.5f, 1e-5);
    }
}

// ---- emission, life and removal ----

TEST_F(ParticleSystemTest, EmissionCountFollowsTheRate)
{
    Probe* probe = still(100);
    probe->setEmissionRate(10.0f);
    // At 10 per second a particle is due each 0.1 s, and time not yet used stays in the counter:
    // 0.35 emits 3 and leaves 0.05, adding 0.1 emits 1 and leaves 0.05, 0.02 emits none and leaves
    // 0.07, and 0.2 emits 2 and leaves 0.07. Dropping the remainder would make the rate depend on
    // the frame time.
    struct Step {
        float dt;
        int count;
        float counter;
    } steps[] = {{0.35f, 3, 0.05f}, {0.1f, 4, 0.05f}, {0.02f, 4, 0.07f}, {0.2f, 6, 0.07f}};
    for (const Step& s : steps) {
        probe->update(s.dt);
        EXPECT_EQ(probe->getParticleCount(), s.count) << s.dt;
        EXPECT_NEAR(probe->getEmitCounter(), s.counter, 1e-5) << s.dt;
    }
}

TEST_F(ParticleSystemTest, EmissionStopsAtTheParticleLimit)
{
    Probe* probe = still(5);
    probe->setEmissionRate(10.0f);
    // A second at this rate would bring ten particles, but the system holds five. The second
    // update shows that a full system stays at its limit.
    probe->update(1.0f);
    EXPECT_EQ(probe->getParticleCount(), 5);
    probe->update(1.0f);
    EXPECT_EQ(probe->getParticleCount(), 5);
    // Asking for more than the arrays hold emits only what fits.
    probe->addParticles(50);
    EXPECT_EQ(probe->getParticleCount(), 5);
}

TEST_F(ParticleSystemTest, NegativeEmissionRateEmitsNothingAndKeepsParticles)
{
    Probe* probe = still();
    probe->addParticles(2);
    // A negative rate would mean a negative time between particles. It counts as no emission, and
    // the two particles already alive are left alone.
    probe->setEmissionRate(-5.0f);
    probe->update(0.1f);
    EXPECT_EQ(probe->getParticleCount(), 2);
}

TEST_F(ParticleSystemTest, LifeExpiryRemovesParticles)
{
    Probe* probe = still();
    probe->setLife(1.0f);
    probe->addParticles(3);
    // Half of the 1 s life is left after this step, and the next one, 0.6, goes past it.
    probe->update(0.5f);
    EXPECT_EQ(probe->getParticleCount(), 3);
    probe->update(0.6f);
    EXPECT_EQ(probe->getParticleCount(), 0);

    // A life drawn negative becomes 0: the particle goes at the next step.
    probe->setLife(-2.0f);
    probe->addParticles(2);
    EXPECT_EQ(probe->data().timeToLive[0], 0.0f);
    // A step of no time is enough, so a remaining life of exactly 0 already counts as expired.
    probe->update(0.0f);
    EXPECT_EQ(probe->getParticleCount(), 0);
}

// The null back end draws nothing: its particles are born and die on the steps they do with GL (which decides when a
// system is done), and where they are, which only drawing reads, is not worked out.
TEST_F(ParticleSystemTest, ThroughTheNullBackEndParticlesLiveAndDieAsWithGLWithoutMoving)
{
    // Both probes get the same settings from one place, so a difference in their counts can come
    // just from the back end.
    const auto make = [this] {
        Probe* probe = still(20);
        probe->setLife(0.5f);
        probe->setEmissionRate(10.0f);
        probe->setDuration(1.0f);
        probe->setSpeed(100.0f);
        return probe;
    };
    Probe* drawn = make();
    Probe* unseen = make();
    // The back end is a process-wide setting. It is switched to Null around the one update and put
    // back at once, so the other probe runs with the original kind and later tests find it
    // unchanged.
    const engine::RenderBackend::Kind kind = engine::RenderBackend::get();
    std::vector<int> drawnCounts;
    std::vector<int> unseenCounts;
    float unseenTravel = 0.0f;
    float drawnTravel = 0.0f;
    // 100 steps of 1/60 s are about 1.67 s, longer than the 1 s of emission plus the 0.5 s life of
    // the last particle, so both systems run empty within the loop.
    for (int step = 0; step < 100; ++step) {
        drawn->update(1.0f / 60.0f);
        engine::RenderBackend::set(engine::RenderBackend::Kind::Null);
        unseen->update(1.0f / 60.0f);
        engine::RenderBackend::set(kind);
        drawnCounts.push_back(drawn->getParticleCount());
        unseenCounts.push_back(unseen->getParticleCount());
        for (int i = 0; i < unseen->getParticleCount(); ++i) {
            unseenTravel = std::max(unseenTravel, std::hypot(unseen->data().posx[i], unseen->data().posy[i]));
            drawnTravel = std::max(drawnTravel, std::hypot(drawn->data().posx[i], drawn->data().posy[i]));
        }
    }
    EXPECT_EQ(unseenCounts, drawnCounts);
    // Guards against the counts being equal because neither system emitted. At 10 per second and
    // half a second of life, about five are alive at once.
    EXPECT_GT(*std::max_element(drawnCounts.begin(), drawnCounts.end()), 3);
    EXPECT_EQ(drawnCounts.back(), 0) << "the emission lasts a second and each particle half of one";
    // At speed 100 a particle covers up to about 50 units in its life, so 10 is a wide margin for
    // saying that the drawn ones moved.
    EXPECT_GT(drawnTravel, 10.0f);
    EXPECT_EQ(unseenTravel, 0.0f);
}

TEST_F(ParticleSystemTest, RemovalKeepsTheLiveParticlesPacked)
{
    // A dead particle's slot is filled from the end of the arrays, so the order of the survivors
    // can change: with slot 0 dead, particle 2 moves into it and the result is 2, 1. When the last
    // particle is dead as well, it must not stay in the gap, which the third row checks.
    struct Case {
        std::vector<float> lives;
        std::vector<float> remaining; // posx of the survivors, in slot order
    } cases[] = {
        {{5, 0.05f, 0.05f}, {0}},
        {{0.05f, 5, 5}, {2, 1}},
        {{0.05f, 5, 0.05f}, {1}},
        {{5, 0.05f, 5}, {0, 2}},
        {{0.05f, 0.05f, 0.05f}, {}},
    };
    for (const Case& c : cases) {
        Probe* probe = still();
        probe->addParticles(3);
        // Lives are written straight into the arrays to choose who dies in the 0.1 s step. The x
        // position serves as a label: the particles have no speed, so the update leaves it as
        // written.
        for (int i = 0; i < 3; ++i) {
            probe->data().timeToLive[i] = c.lives[size_t(i)];
            probe->data().posx[i] = float(i);
        }
        probe->update(0.1f);
        ASSERT_EQ(probe->getParticleCount(), int(c.remaining.size()));
        for (size_t i = 0; i < c.remaining.size(); ++i) EXPECT_EQ(probe->data().posx[i], c.remaining[i]);
    }
}

TEST_F(ParticleSystemTest, DurationEndsEmissionAndAutoRemoveDetachesTheSystem)
{
    auto* parent = engine::Node::create();
    Probe* probe = still();
    // Auto-removal detaches the probe and drops the parent's reference, so the test holds its own
    // to keep reading the probe afterwards and releases it at the end.
    probe->retain();
    parent->addChild(probe);
    probe->setLife(1.0f);
    probe->setEmissionRate(10.0f);
    probe->setDuration(2.0f);
    probe->setAutoRemoveOnFinish(true);
    // Four half-second steps bring the elapsed time to exactly the 2 s duration, which is not yet
    // over; the system ends when the time goes past it, in the fifth step.
    for (int i = 0; i < 4; ++i) probe->update(0.5f);
    EXPECT_TRUE(probe->isActive());
    probe->update(0.5f);
    EXPECT_FALSE(probe->isActive());
    // Ending sets the elapsed time to the duration, not to the 2.5 s that were stepped, and clears
    // the emission counter.
    EXPECT_FLOAT_EQ(probe->getElapsed(), 2.0f);
    EXPECT_EQ(probe->getEmitCounter(), 0.0f);
    EXPECT_GT(probe->getParticleCount(), 0);
    // Removal waits for the last particle: the system has stopped emitting but stays attached
    // while particles are alive, so they fade out normally.
    EXPECT_EQ(probe->getParent(), parent);
    // 0.6 s is longer than what is left of the youngest particle's life, so the system runs empty
    // and leaves its parent in this same update.
    probe->update(0.6f);
    EXPECT_EQ(probe->getParticleCount(), 0);
    EXPECT_EQ(probe->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    probe->release();
}

TEST_F(ParticleSystemTest, ResetStopAndPause)
{
    Probe* probe = still();
    probe->setSpeed(10.0f);
    probe->addParticles(4);

    // Pausing blocks both ways of emitting: the direct call for 3 and the update, where 100 per
    // second would add particles in 0.1 s.
    probe->pauseEmissions();
    EXPECT_TRUE(probe->isPaused());
    probe->setEmissionRate(100.0f);
    probe->addParticles(3);
    probe->update(0.1f);
    EXPECT_EQ(probe->getParticleCount(), 4);
    EXPECT_NEAR(probe->data().posx[0], 1.0f, 1e-5); // live ones keep moving
    probe->resumeEmissions();

    // The rate is still 100 and emissions are no longer paused, so the unchanged count is due to
    // the stop alone. Stopping does not remove live particles.
    probe->stop();
    EXPECT_FALSE(probe->isActive());
    probe->update(0.1f);
    EXPECT_EQ(probe->getParticleCount(), 4);

    // Starting again resets the clock and ends the particles of the previous run, which go at the
    // next update. The rate is set to 0 first, because new particles at 100 per second would hide
    // that the old four are gone.
    probe->start();
    EXPECT_TRUE(probe->isActive());
    EXPECT_EQ(probe->getElapsed(), 0.0f);
    probe->setEmissionRate(0.0f);
    probe->update(0.1f);
    EXPECT_EQ(probe->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, StartPositionFollowsThePositionType)
{
    auto* parent = engine::Node::create();
    parent->setPosition(100, 200);
    // The start point is stored at birth in the space the type names: FREE adds the parent's
    // place, 100 + 30 and 200 + 40; RELATIVE takes the node's position inside its parent; GROUPED
    // uses neither.
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 start;
    } cases[] = {
        {ParticleSystem::PositionType::FREE, {130, 240}},
        {ParticleSystem::PositionType::RELATIVE, {30, 40}},
        {ParticleSystem::PositionType::GROUPED, {0, 0}},
    };
    for (const Case& c : cases) {
        Probe* probe = still();
        probe->setPositionType(c.type);
        probe->setPosition(30, 40);
        // The node needs its parent before it emits, since the world position for FREE includes
        // the parent's offset at that moment.
        parent->addChild(probe);
        probe->addParticles(1);
        EXPECT_NEAR(probe->data().startPosX[0], c.start.x, 1e-4) << int(c.type);
        EXPECT_NEAR(probe->data().startPosY[0], c.start.y, 1e-4) << int(c.type);
    }
}

TEST_F(ParticleSystemTest, RunningSystemsAreListed)
{
    Probe* probe = still();
    // Entering and leaving are called directly, without a running scene. The list must let go of a
    // system on exit, so code that walks it meets just the systems that have entered.
    probe->onEnter();
    EXPECT_TRUE(ParticleSystem::getAllParticleSystems().contains(probe));
    probe->onExit();
    EXPECT_FALSE(ParticleSystem::getAllParticleSystems().contains(probe));
}

TEST_F(ParticleSystemTest, SnowPresetEmitsTenPerSecondForever)
{
    engine::ParticleSnow* snow = engine::ParticleSnow::createWithTotalParticles(700);
    ASSERT_NE(snow, nullptr);
    EXPECT_TRUE(snow->isActive());
    EXPECT_EQ(snow->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_EQ(snow->getTotalParticles(), 700);
    // The preset sets its own rate: it stays at 10 per second however large the total, unlike the
    // count-over-life rate of a loaded dictionary.
    EXPECT_FLOAT_EQ(snow->getEmissionRate(), 10.0f);
    ASSERT_NE(snow->getTexture(), nullptr);
    // With no texture given, the preset uses a built-in image kept in the cache under this key, so
    // the key is part of what has to stay stable.
    EXPECT_EQ(snow->getTexture(), director->getTextureCache()->getTextureForKey("/__firePngData"));
    EXPECT_EQ(snow->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    // The extra 0.05 s puts the time half way between the tenth and eleventh particle, so rounding
    // in the emission counter cannot change the count.
    snow->update(1.05f);
    EXPECT_EQ(snow->getParticleCount(), 10);
    EXPECT_NE(engine::ParticleSnow::create(), nullptr);
}

} // namespace
