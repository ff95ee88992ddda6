// The intro comic's music hand-over, its pages' timing and its data errors on a level scene of the test's own.
#include "game/map/BQComicIntro.h"

#include "engine/foundation/Value.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameTutorial.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// The frame count and the delays are given apart, so a page can have fewer delays than frames.
ValueMap page(int frames, ValueVector delays)
{
    return ValueMap{{"cant_frames", Value(frames)}, {"frame_delay", Value(std::move(delays))}};
}

// The music entry is left out altogether when no tune is given.
ValueMap comic(ValueVector pages, const std::string& music = "")
{
    ValueMap settings{{"animations_key", Value("no_such_comic")}, {"pages", Value(std::move(pages))}};
    if (!music.empty()) settings["music"] = Value(music);
    return settings;
}

class BQComicGLTest : public bqtest::LevelGLTest {
protected:
    void SetUp() override
    {
        LevelGLTest::SetUp();
        scene = runGameplayScene(1);
        // Installed once the level is running, so the record begins after the level's own start.
        sounds = bqtest::RecordingSoundEngine::install();
    }

    BQComicIntro* open(const ValueMap& settings)
    {
        BQComicIntro* made = BQComicIntro::create(settings);
        if (made != nullptr) scene->addChild(made, 10);
        return made;
    }

    // The added half rounds to the nearest frame; without it a product just under a whole number
    // would lose one. 0.95 s gives 57 frames.
    static void step(float seconds) { bqtest::runFrames(static_cast<int>(seconds * 60.0f + 0.5f), 1.0f / 60); }

    BQGameplayScene* scene = nullptr;
    bqtest::RecordingSoundEngine* sounds = nullptr;
};

// Two rounds on one scene and one sound engine. Playing, the volume falls from 0.8, and by 1.1 s
// the level's music has been stopped, the tune started and 0.8 restored. Muted, the volume is
// never touched and no tune starts.
TEST_F(BQComicGLTest, ItsMusicFadesTheLevelsOutAndStartsAtTheFormerVolumeUnlessTheMusicIsMuted)
{
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "playing");
        // The record and the stop count are cleared because the second round would otherwise still
        // find the first one's tune.
        sounds->played.clear();
        sounds->musicStops = 0;
        // Muting can only be toggled, so the present state is compared first.
        if (sounds->isMusicMuted() != muted) sounds->toggleMusicMute();
        sounds->setMusicVolume(0.8f);
        BQComicIntro* shown = open(comic({Value(page(1, {Value(0.5)}))}, "comic_tune"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(scene->getComic(), shown);
        step(0.5f);
        if (muted) {
            EXPECT_FLOAT_EQ(sounds->getMusicVolume(), 0.8f) << "not faded";
        } else {
            // Half a second in, the fade must be well under way but not finished; the wide bounds
            // leave its exact curve open.
            EXPECT_LT(sounds->getMusicVolume(), 0.5f);
            EXPECT_GT(sounds->getMusicVolume(), 0.05f);
        }
        step(0.6f);
        const bool tune = std::find(sounds->played.begin(), sounds->played.end(), "comic_tune") != sounds->played.end();
        EXPECT_EQ(tune, !muted);
        EXPECT_EQ(sounds->musicStops, muted ? 0 : 1);
        EXPECT_FLOAT_EQ(sounds->getMusicVolume(), 0.8f);
        // Each round ends before the comic does, so it is taken off the scene and unregistered by
        // hand; the next round then starts with no comic.
        shown->removeFromParent();
        scene->setComic(nullptr);
    }
}

// With no page to show, the comic gives up its place in the scene while it is being added, but
// stays to fade. The tutorial's step goes from -1 to 0 only after that fade.
TEST_F(BQComicGLTest, AComicWithoutPagesEndsAtOnceAndStartsTheLevel)
{
    scene->setTutorialLevel(true);
    BQComicIntro* shown = open(comic({}));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(scene->getComic(), nullptr) << "ended in its set-up";
    EXPECT_TRUE(shown->isPageChanging()) << "taps do nothing";
    EXPECT_EQ(BQGameTutorial::getInstance()->getStep(), -1);
    // The comic removes itself during the next steps, and this reference keeps it readable for the
    // two checks that follow.
    shown->retain();
    step(1.6f);
    EXPECT_EQ(shown->getParent(), nullptr) << "faded and gone";
    EXPECT_EQ(shown->getComicObject(), nullptr);
    shown->release();
    EXPECT_EQ(BQGameTutorial::getInstance()->getStep(), 0) << "the level's tutorial started";
}

// The page comes at 1 s and its frames stop playing at 2.5 s: 0.5 + 0 + 0 for the delays, then one
// second. The checks fall at 0.95, 1.05, 2.45 and 2.6 s.
TEST_F(BQComicGLTest, APageWithFewerDelaysThanFramesWaitsNothingForTheMissingOnes)
{
    BQComicIntro* shown = open(comic({Value(page(3, {Value(0.5)})), Value(page(1, {Value(0.0)}))}));
    ASSERT_NE(shown, nullptr);
    step(0.95f);
    EXPECT_EQ(shown->getComicObject(), nullptr) << "the first page comes after a second";
    step(0.1f);
    ASSERT_NE(shown->getComicObject(), nullptr);
    EXPECT_TRUE(shown->isFramesPlaying());
    EXPECT_EQ(shown->getFramesPlayed(), 3);
    // 0.5 s, then 0 for the two missing delays, then a second before the sign.
    step(1.4f);
    EXPECT_TRUE(shown->isFramesPlaying());
    step(0.15f);
    EXPECT_FALSE(shown->isFramesPlaying());
}

} // namespace
