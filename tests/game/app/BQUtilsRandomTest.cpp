/*
 * Tests the shared random source and clock, and the draw helpers in BQUtils that sit on top of
 * them. Most tests seed the BQRandom singleton, take draws, and compare them with a repeat of the
 * same seed or with the standard library's own generator. The seeding tests destroy the singleton
 * instead, so that the next access builds it again from the environment or from a given seed.
 * Singleton and environment variable outlive a single statement, so the order of seeding, drawing
 * and reading is part of what each test relies on.
 */
#include "game/app/BQUtils.h"

#include "game/app/BQClock.h"
#include "game/app/BQRandom.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

using engine::Value;
using engine::ValueMap;

namespace {

// The helper works on the same singleton as the test body, so a call to it throws away whatever
// position the stream had.
class BQUtilsRandomTest : public bqtest::GameTest {
protected:
    // The first draw a freshly seeded gameplay stream gives.
    static std::uint32_t firstDrawAfterSeed(std::uint64_t seed)
    {
        // Reseeding comes directly before the draw, and it leaves the shared stream one draw in. A
        // test that needs the start of the sequence again has to call setSeed itself.
        BQRandom::getInstance()->setSeed(seed);
        return BQRandom::getInstance()->next();
    }
};

TEST_F(BQUtilsRandomTest, OneSeedGivesOneSequencePerStreamAndPresentationLeavesGameplayAlone)
{
    // The first pass takes the eight draws of each stream in separate blocks, the second
    // alternates them. If both streams shared one state, interleaving would shift the gameplay
    // numbers and the comparison would fail.
    BQRandom* random = BQRandom::getInstance();
    random->setSeed(7);
    std::vector<std::uint32_t> gameplay;
    std::vector<std::uint32_t> presentation;
    for (int i = 0; i < 8; ++i) gameplay.push_back(random->next(BQRandom::Stream::Gameplay));
    for (int i = 0; i < 8; ++i) presentation.push_back(random->next(BQRandom::Stream::Presentation));
    EXPECT_NE(gameplay, presentation);

    // Same seed, presentation draws interleaved: the gameplay sequence is unchanged, and so is presentation's.
    random->setSeed(7);
    std::vector<std::uint32_t> gameplayAgain;
    std::vector<std::uint32_t> presentationAgain;
    for (int i = 0; i < 8; ++i) {
        presentationAgain.push_back(random->next(BQRandom::Stream::Presentation));
        gameplayAgain.push_back(random->next(BQRandom::Stream::Gameplay));
    }
    EXPECT_EQ(gameplayAgain, gameplay);
    EXPECT_EQ(presentationAgain, presentation);

    random->setSeed(8);
    // The argument-less draw is compared with a gameplay number, so a different seed must already
    // change the first value.
    EXPECT_NE(random->next(), gameplay.front());
}

TEST_F(BQUtilsRandomTest, SeedComesFromTheEnvironmentOrTheRandomDevice)
{
    setenv("BQ_SEED", "42", 1);
    // The variable is read when the instance is made, so the old instance has to go after setenv
    // and before the next access.
    BQRandom::destroyInstance();
    {
        // The capture must be open before getInstance, because the seed line is printed while the
        // instance is being built.
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQRandom::getInstance()->getSeed(), 42u);
        EXPECT_NE(out.finish().find("Random seed: 42 (BQ_SEED)"), std::string::npos);
    }
    // This draw has to be taken before firstDrawAfterSeed, which reseeds the same instance and
    // would hide what the environment seed gave.
    const std::uint32_t first = BQRandom::getInstance()->next();
    EXPECT_EQ(firstDrawAfterSeed(42), first);

    // A number with trailing text is refused as a whole, not read as 12: the error quotes the text
    // and the seed comes from the device.
    setenv("BQ_SEED", "12abc", 1);
    BQRandom::destroyInstance();
    {
        bqtest::CaptureStdout out;
        BQRandom::getInstance();
        const std::string text = out.finish();
        EXPECT_NE(text.find("ERROR: BQ_SEED \"12abc\""), std::string::npos) << text;
        EXPECT_NE(text.find("(random device)"), std::string::npos) << text;
    }
    // The environment belongs to the process, so the variable is removed before other tests build
    // their instance.
    unsetenv("BQ_SEED");
}

// A seed from the command line makes the source without drawing (or logging) a seed from the device first, so
// that two runs of one seed log the same lines.
TEST_F(BQUtilsRandomTest, AGivenSeedMakesTheSourceWithoutADeviceSeed)
{
    unsetenv("BQ_SEED");
    BQRandom::destroyInstance();
    {
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQRandom::getInstanceSeeded(42)->getSeed(), 42u);
        EXPECT_EQ(out.finish().find("Random seed"), std::string::npos);
    }
    const std::uint32_t first = BQRandom::getInstance()->next();
    EXPECT_EQ(firstDrawAfterSeed(42), first);
    EXPECT_EQ(BQRandom::getInstanceSeeded(7), BQRandom::getInstance()) << "the one there is seeded again";
    EXPECT_EQ(BQRandom::getInstance()->getSeed(), 7u);
}

TEST_F(BQUtilsRandomTest, RandomIntWithoutARangeDrawsNothing)
{
    // The expected number is the first draw of seed 99. If one of the three calls below consumed a
    // draw, the last line would see the second number of the sequence instead.
    const std::uint32_t expected = firstDrawAfterSeed(99);
    BQRandom::getInstance()->setSeed(99);
    EXPECT_EQ(BQUtils::randomInt(5, 5), 5);
    // An empty list's (0, count - 1) and any max below min answer min.
    EXPECT_EQ(BQUtils::randomInt(3, 2), 3);
    EXPECT_EQ(BQUtils::randomInt(0, -1), 0);
    EXPECT_EQ(BQRandom::getInstance()->next(), expected);
}

TEST_F(BQUtilsRandomTest, DrawsCoverTheirRangesAndNothingElse)
{
    std::set<int> ints;
    std::set<int> percents;
    std::set<int> signs;
    // With evenly spread hundredths, the chance that a given one is missed in 2000 draws is 0.99
    // to the power 2000, about 2 in a billion, so demanding all 100 of them is not flaky.
    for (int i = 0; i < 2000; ++i) {
        ints.insert(BQUtils::randomInt(-1, 1));
        const float p = BQUtils::random01();
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 0.99f);
        // Hundredths are not exact as floats. Adding a half before the cast puts 0.07 in bucket 7
        // whether its product lands just under or just over 7.
        percents.insert(static_cast<int>(p * 100.0f + 0.5f));
        signs.insert(BQUtils::randomSign());
        const float f = BQUtils::randomFloat(2.0f, 4.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 4.0f);
    }
    EXPECT_EQ(ints, (std::set<int>{-1, 0, 1}));
    EXPECT_EQ(percents.size(), 100u);
    EXPECT_EQ(signs, (std::set<int>{-1, 1}));
    EXPECT_EQ(BQUtils::randomFloat(3.5f, 3.5f), 3.5f);
}

TEST_F(BQUtilsRandomTest, RandomUniformIsTheStandardDistributionOfAGeneratorSeededByOneDraw)
{
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        // One gameplay draw becomes the seed of a fresh twister, and the expected value is that
        // twister's first double mapped to the range and narrowed to float.
        const std::uint32_t generatorSeed = firstDrawAfterSeed(seed);
        std::mt19937 generator(generatorSeed);
        std::uniform_real_distribution<double> standard(-2.0, 6.0);
        const float expected = static_cast<float>(standard(generator));

        // Working out the expectation used up the first draw, so the stream is rewound for
        // randomUniform to start from the same number.
        BQRandom::getInstance()->setSeed(seed);
        EXPECT_FLOAT_EQ(BQUtils::randomUniform(-2.0f, 6.0f), expected) << "seed " << seed;
    }
}

TEST_F(BQUtilsRandomTest, TheFirstTwisterNumbersAreThoseOfTheStandardGenerator)
{
    // The fixed seeds cover zero, the twister's default seed 5489 and both sides of the top bit.
    // The other 20000 come from a generator with a constant seed, so a failure repeats on each
    // run.
    std::vector<std::uint32_t> seeds = {0u, 1u, 5489u, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    std::mt19937 seedSource(12345u);
    for (int i = 0; i < 20000; ++i) seeds.push_back(static_cast<std::uint32_t>(seedSource()));
    for (std::uint32_t seed : seeds) {
        std::mt19937 generator(seed);
        const std::uint32_t first = static_cast<std::uint32_t>(generator());
        const std::uint32_t second = static_cast<std::uint32_t>(generator());
        // A standard double needs 53 random bits, which takes two 32-bit numbers, and those two
        // are what is compared here.
        const auto numbers = BQUtils::firstTwisterNumbers(seed);
        ASSERT_EQ(numbers.first, first) << "seed " << seed;
        ASSERT_EQ(numbers.second, second) << "seed " << seed;
    }
}

TEST_F(BQUtilsRandomTest, WeightedIndexAndItsFallbacks)
{
    // An empty list answers 0 although it has no element 0, so a caller has to check for emptiness
    // before using the index.
    EXPECT_EQ(BQUtils::randomIndexByWeight({}), 0);
    std::set<int> picked;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(BQUtils::randomIndexByWeight({0.0f, 0.0f}), 0);
        EXPECT_EQ(BQUtils::randomIndexByWeight({0.0f, 1.0f}), 1);
        // Weights summing below 1: a miss falls back to the first positive weight.
        EXPECT_NE(BQUtils::randomIndexByWeight({0.0f, 0.1f, 0.1f}), 0);
        picked.insert(BQUtils::randomIndexByWeight({0.5f, 0.5f}));
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1}));
}

TEST_F(BQUtilsRandomTest, WeightedKeysWithAndWithoutRepeats)
{
    EXPECT_EQ(BQUtils::randomKeyByWeight(ValueMap()), "");
    EXPECT_EQ(BQUtils::randomKeyByWeight(ValueMap{{"a", Value(0)}, {"b", Value(0)}}), "");
    EXPECT_TRUE(BQUtils::randomKeysByWeight(ValueMap{{"a", Value(1)}}, 0, false).empty());

    // Three picks from two keys without repeats use up both keys first, in either order. Only then
    // is the choice open again, so the third pick may be either of them.
    const ValueMap two{{"archer", Value(3)}, {"knight", Value(1)}};
    std::set<std::string> thirds;
    for (int round = 0; round < 100; ++round) {
        const std::vector<std::string> keys = BQUtils::randomKeysByWeight(two, 3, false);
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.begin() + 2), (std::set<std::string>{"archer", "knight"}));
        thirds.insert(keys[2]);
    }
    EXPECT_EQ(thirds, (std::set<std::string>{"archer", "knight"}));

    // With repeats allowed, a single key can fill all three places.
    const std::vector<std::string> repeated = BQUtils::randomKeysByWeight(ValueMap{{"only", Value(1)}}, 3, true);
    EXPECT_EQ(repeated, (std::vector<std::string>{"only", "only", "only"}));
}

TEST_F(BQUtilsRandomTest, TheClockAnswersWhatTheTestSets)
{
    EXPECT_EQ(BQClock::getInstance()->getWallMillis(), _wallMillis);
    // The clock reads the fixture's variable at each call, so moving it from 1000 to 1250 shows at
    // once without setting the sources again.
    _monotonicMillis += 250;
    EXPECT_EQ(BQClock::getInstance()->getMonotonicMillis(), 1250);

    // Back on the system's clocks: the wall clock is today's, the monotonic one never goes back.
    BQClock::getInstance()->setSources(nullptr, nullptr);
    EXPECT_GT(BQClock::getInstance()->getWallMillis(), 1600000000000);
    const std::int64_t before = BQClock::getInstance()->getMonotonicMillis();
    EXPECT_GE(BQClock::getInstance()->getMonotonicMillis(), before);
}

} // namespace
