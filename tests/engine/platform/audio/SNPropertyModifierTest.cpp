/*
 * Checks how a progress value t becomes a change in a sound, and how switches spread through a
 * group. An interpolator turns t into a value on its curve; a modifier owns such a curve and
 * writes the value to one property of its target, such as gain, pan or pitch. The target group is
 * tested apart from OpenAL with a recording target that logs the calls it receives. Objects made
 * by create() belong to the autorelease pool, and the tests without the audio fixture clear that
 * pool themselves.
 */
#include "engine/platform/audio/SNPropertyModifier.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/audio/SNAudioInterruptTargetGroup.h"
#include "engine/platform/audio/SNFloatInterpolator.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/audio/SNSoundSource.h"
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// One point on a curve: the type, both ends, the progress t and the value expected there within
// 1e-6. The name becomes part of the test name, so it has to be unique and made of letters and
// digits.
struct InterpolationCase {
    const char* name;
    int type;
    float start;
    float end;
    float t;
    float value;
};

class SNFloatInterpolatorTest : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(SNFloatInterpolatorTest, InterpolatesAlongItsCurve)
{
    const InterpolationCase& c = GetParam();
    SNFloatInterpolator* interpolator = SNFloatInterpolator::create(c.type, c.start, c.end);
    ASSERT_NE(interpolator, nullptr);
    EXPECT_NEAR(interpolator->interpolate(c.t), c.value, 1e-6f);
    // interpolate() also remembers its result, so code that did not make the call can read the
    // latest value later.
    EXPECT_NEAR(interpolator->getLastValue(), c.value, 1e-6f);
    // Clearing the pool gives up the interpolator made above, so it must not be used after this
    // line.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Comparisons of order with NaN are false, so a range check written the wrong way round would let
// it through to the curve. The table expects the end value for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The S-curve is t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625, and at 0.5 it is 0.5,
// giving 2 between 1 and 3. Progress past 1 answers the end value, and an unknown type answers 0,
// not one of the ends. The rows at t = 0 want the exact start, which the exponential formula with
// its -0.001 would miss slightly.
INSTANTIATE_TEST_SUITE_P(
    Curves, SNFloatInterpolatorTest,
    ::testing::Values(
        // An exponential fade in from 0 to 1 at half time: 2^-5 - 0.001.
        InterpolationCase{"ExponentialUpHalf", SNFloatInterpolator::EXPONENTIAL, 0.0f, 1.0f, 0.5f, 0.030250f},
        // A fade out from 1 to 0: 1 - (1 - 2^-5).
        InterpolationCase{"ExponentialDownHalf", SNFloatInterpolator::EXPONENTIAL, 1.0f, 0.0f, 0.5f, 0.03125f},
        InterpolationCase{"ExponentialUpAtZero", SNFloatInterpolator::EXPONENTIAL, 0.2f, 1.0f, 0.0f, 0.2f},
        InterpolationCase{"ExponentialDownAtZero", SNFloatInterpolator::EXPONENTIAL, 1.0f, 0.0f, 0.0f, 1.0f},
        InterpolationCase{"LinearQuarter", SNFloatInterpolator::LINEAR, 2.0f, 4.0f, 0.25f, 2.5f},
        InterpolationCase{"SCurveQuarter", SNFloatInterpolator::SCURVE, 0.0f, 1.0f, 0.25f, 0.15625f},
        InterpolationCase{"SCurveHalf", SNFloatInterpolator::SCURVE, 1.0f, 3.0f, 0.5f, 2.0f},
        InterpolationCase{"EndFromOne", SNFloatInterpolator::EXPONENTIAL, 0.0f, 1.0f, 1.5f, 1.0f},
        InterpolationCase{"EndForNaN", SNFloatInterpolator::LINEAR, 0.0f, 0.5f, kNaN, 0.5f},
        InterpolationCase{"UnknownTypeIsZero", 7, 3.0f, 4.0f, 0.5f, 0.0f}),
    [](const ::testing::TestParamInfo<InterpolationCase>& info) { return std::string(info.param.name); });

class SNPropertyModifierTest : public bqtest::LegacyAudioTest {};

// A fader moves its source's gain and, when asked, stops the source at the end.
TEST_F(SNPropertyModifierTest, FaderMovesTheGainAndStopsTheSourceAtTheEnd)
{
    SNSoundEngine* soundEngine = SNSoundEngine::create();
    ASSERT_NE(soundEngine, nullptr);
    const std::vector<short> pcm = bqtest::monoTone();
    // The length is given in bytes, so the number of samples is multiplied by the size of a short.
    ASSERT_TRUE(soundEngine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16,
                                                static_cast<ALsizei>(pcm.size() * sizeof(short)), 22050));
    SNSoundSource* source = soundEngine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    // A looping source does not end by itself, so when it is found stopped later, the fader must
    // have stopped it.
    source->setLooping(true);
    ASSERT_TRUE(source->play());

    SNSoundSourceFader* fader = SNSoundSourceFader::create(source, SNFloatInterpolator::EXPONENTIAL, 1.0f, 0.0f);
    ASSERT_NE(fader, nullptr);
    fader->modify(0.5f);
    EXPECT_NEAR(source->gain(), 0.03125f, 1e-6f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_TRUE(source->isPlaying()) << "not asked to stop";
    fader->setStopTargetWhenComplete(true);
    // Progress beyond 1 counts as complete too. A caller whose last time step overshoots the end
    // still gets its source stopped.
    fader->modify(2.0f);
    EXPECT_FALSE(source->isPlaying());

    // The same fader is given new ends and a new curve: halfway from 0 to 0.8 on a line is 0.4.
    // The source is stopped by now, and its gain is still written.
    fader->setStartValue(0.0f);
    fader->setEndValue(0.8f);
    fader->setInterpolationType(SNFloatInterpolator::LINEAR);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_EQ(fader->interpolationType(), SNFloatInterpolator::LINEAR);

    SNSoundSourcePanner* panner = SNSoundSourcePanner::create(source, SNFloatInterpolator::LINEAR, -1.0f, 1.0f);
    ASSERT_NE(panner, nullptr);
    // Three quarters of the way from -1 to 1 is -1 + 0.75 * 2 = 0.5.
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    auto* bender = SNSoundSourcePitchBender::create(source, SNFloatInterpolator::LINEAR, 1.0f, 2.0f);
    ASSERT_NE(bender, nullptr);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);

    // This fader works on the engine's master gain and not on a source: 1 - 0.25 = 0.75.
    SNSoundEngineFader* master = SNSoundEngineFader::create(soundEngine, SNFloatInterpolator::LINEAR, 1.0f, 0.0f);
    ASSERT_NE(master, nullptr);
    master->modify(0.25f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.75f);
}

// A modifier only takes a target of its own kind; the base kind takes any and changes nothing.
TEST_F(SNPropertyModifierTest, TargetsOfAnotherKindAreRefused)
{
    SNSoundEngine* soundEngine = SNSoundEngine::create();
    ASSERT_NE(soundEngine, nullptr);
    // Here create() answers null for a target of the wrong class, and for a null target too, so
    // callers have to check the result before calling modify().
    EXPECT_EQ(SNSoundSourceFader::create(soundEngine, 0, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(SNSoundEngineFader::create(nullptr, 0, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(SNLongAudioSourceFader::create(soundEngine, 0, 0.0f, 1.0f), nullptr);
    SNPropertyModifier* plain = SNPropertyModifier::create(soundEngine, 0, 0.0f, 1.0f);
    ASSERT_NE(plain, nullptr);
    soundEngine->setMasterGain(0.6f);
    // Asks for the stop and for full progress, the most a modifier can be told to do, so an
    // unchanged gain shows that the base class leaves its target alone.
    plain->setStopTargetWhenComplete(true);
    plain->modify(1.0f);
    EXPECT_FLOAT_EQ(soundEngine->masterGain(), 0.6f);
    EXPECT_EQ(plain->getTarget(), soundEngine);
}

// Records what the group passes on.
class RecordingTarget : public SNAudioInterruptTarget {
public:
    bool mute() const override { return _mute; }
    void setMute(bool mute) override
    {
        _mute = mute;
        calls.push_back(mute ? "mute" : "unmute");
    }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override
    {
        _enabled = enabled;
        calls.push_back(enabled ? "enable" : "disable");
    }
    std::vector<std::string> calls;

private:
    // Starts muted and disabled, the opposite of a new group. Joining a group therefore changes
    // both switches, and both calls appear in the log.
    bool _mute = true;
    bool _enabled = false;
};

TEST(SNAudioInterruptTargetGroupTest, MembersTakeTheGroupsSwitchesOnlyOnAChange)
{
    SNAudioInterruptTargetGroup* group = SNAudioInterruptTargetGroup::create();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->mute());
    EXPECT_TRUE(group->enabled());
    // Each target starts with one reference held by this test. The group takes its own on adding,
    // which is why the count must be back at 1 after removal and why the test releases both at the
    // end.
    auto* first = new RecordingTarget();
    auto* second = new RecordingTarget();
    group->addAudioInterruptTarget(first);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"unmute", "enable"}));
    group->setMute(true);
    // A member that joins late takes over the group's current state, here muted, and not the state
    // a new group starts with.
    group->addAudioInterruptTarget(second);
    EXPECT_TRUE(second->mute());
    // Repeats the value already set. The log of the first target must hold a single mute, so the
    // group may not pass on a switch that did not change.
    group->setMute(true);
    group->setEnabled(false);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"unmute", "enable", "mute", "disable"}));
    group->removeAudioInterruptTarget(first);
    group->setMute(false);
    EXPECT_EQ(first->calls.size(), 4u) << "removed";
    EXPECT_FALSE(second->mute());
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the group gave its reference back";
    first->release();
    second->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
