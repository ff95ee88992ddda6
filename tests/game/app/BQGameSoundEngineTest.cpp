/*
 * Exercises BQGameSoundEngine against a real audio engine on a null device: each test writes a
 * small sound table, plays entries by name and looks at the resulting ids, volumes and lists. An
 * effect returns its id from playSound, while music returns none and is found through the test
 * access class. The tests cover groups, limits, muting, delays, random choice, a replaceable game
 * clock and preloading. A second fixture runs volume fades through an action manager of its own.
 * Audio state is shared by the whole process, so tearing down resets it.
 */
#include "game/app/BQGameSoundEngine.h"

#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"
#include "game/app/BQActionSoundFadeOut.h"
#include "game/app/MusicFade.h"

#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/game/support/BQGameSoundEngineTestAccess.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace {

using Access = BQGameSoundEngineTestAccess;

// What playSound returns when nothing was started, and also when the sound became the music.
constexpr int kNone = AudioEngine::INVALID_AUDIO_ID;

// Builds one table entry. The file is given without an extension; ".caf" is used unless extra
// holds an "ext". extra is taken by value, so a map shared by several entries stays unchanged.
Value sound(const char* file, ValueMap extra = {})
{
    extra["file"] = Value(file);
    return Value(extra);
}

Value names(std::initializer_list<const char*> list)
{
    ValueVector vector;
    for (const char* name : list) vector.emplace_back(name);
    return Value(vector);
}

bool playing(int id)
{
    return AudioEngineTestAccess::hasInstance(id);
}

// A 16-bit PCM tone of that length, in the format of the path's extension, made by sox once per process
// and copied where the test wants it.
void copyTone(double seconds, const std::string& path)
{
    // Static, so the tones are made once and stay until the process ends. A tone is filed under
    // its length and extension, for example 4.0 seconds as "4000ms.caf", and later tests only copy
    // it.
    static bqtest::TempDir tones;
    const std::string tone = tones.path() + std::to_string(static_cast<int>(seconds * 1000)) + "ms" +
                             std::filesystem::path(path).extension().string();
    if (!std::filesystem::exists(tone)) {
        const std::string command = "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + tone + "' synth " +
                                    std::to_string(seconds) + " sine 440";
        // An ASSERT returns from this helper alone, which is why the helper is void; the caller
        // carries on after a failure.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(tone, path, std::filesystem::copy_options::overwrite_existing);
}

// The sound table of these tests over the null OpenAL device; sounds are 16-bit PCM ".caf" files: "long"
// plays for seconds, "blip" for 50 ms.
class BQGameSoundEngineTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        bqtest::GameTest::SetUp();
        // Four seconds is long enough for these sounds to be still playing when a test checks
        // them; tests that need an end use the short "blip".
        for (const char* file : {"long", "other", "tune", "tune2"}) copyTone(4.0, assetRoot() + file + ".caf");
        copyTone(0.05, assetRoot() + "blip.caf");
        copyTone(1.0, assetRoot() + "wave.wav");
    }

    void TearDown() override
    {
        // The clock and the decoding switch are static and outlast the engine object, so a test
        // that changed them would otherwise affect the next one.
        BQGameSoundEngine::setGameClock(nullptr, nullptr);
        BQGameSoundEngine::setDecodingAhead(true);
        bqtest::GameTest::TearDown();
        // Each test starts on a fresh audio back end.
        AudioEngine::end();
    }

    // Writes "sounds.plist" with the default profiles unless given, and returns the engine that reads it.
    BQGameSoundEngine* useTable(ValueMap sounds, ValueMap groups = {}, ValueMap profiles = {})
    {
        // An empty argument stands for the usual profiles: 20 effects at once, but only one music.
        if (profiles.empty()) {
            profiles = {{"fx", Value(ValueMap{{"max_instances", Value(20)}})},
                        {"music", Value(ValueMap{{"max_instances", Value(1)}})}};
        }
        // The table must be on disk before getInstance, because the engine reads it when it is
        // created.
        writeAssetPlist("sounds.plist",
                        {{"sounds", Value(sounds)}, {"groups", Value(groups)}, {"profiles", Value(profiles)}});
        return BQGameSoundEngine::getInstance();
    }

    static float engineVolume(int id) { return AudioEngine::getVolume(id); }
};

TEST_F(BQGameSoundEngineTest, NamesStartingWithGroupArePlayedAsGroups)
{
    BQGameSoundEngine* engine = useTable(
        {{"sword_group_hit", sound("long", {{"volume", Value(0.4f)}})}, {"hit", sound("other", {{"volume", Value(0.7f)}})}},
        {{"group_hits", Value(ValueMap{{"sounds", names({"hit"})}})},
         {"hits", Value(ValueMap{{"sounds", names({"hit"})}})}});
    const int plain = engine->playSound("sword_group_hit");
    ASSERT_NE(plain, kNone);
    EXPECT_FLOAT_EQ(engineVolume(plain), 0.4f);
    const int grouped = engine->playSound("group_hits");
    ASSERT_NE(grouped, kNone);
    EXPECT_FLOAT_EQ(engineVolume(grouped), 0.7f);
    // "hits" is in the groups table, but the prefix alone decides where a name is looked up, so it
    // is searched among the sounds and not found.
    EXPECT_EQ(engine->playSound("hits"), kNone) << "a group without the prefix is not a sound";
    EXPECT_EQ(engine->playSound("group_none"), kNone);
    EXPECT_EQ(engine->playSound("nothing"), kNone);
    EXPECT_EQ(Access::liveEffects(), (std::vector<int>{plain, grouped}));
}

TEST_F(BQGameSoundEngineTest, EntriesWithoutAFileOrWithTheirOwnExtension)
{
    BQGameSoundEngine* engine = useTable({{"silent", Value(ValueMap{{"volume", Value(1.0f)}})},
                                          {"wave", sound("wave", {{"ext", Value("wav")}})},
                                          {"missing", sound("absent")}});
    EXPECT_EQ(engine->playSound("silent"), kNone);
    // Only wave.wav exists and there is no wave.caf, so a valid id means that the entry's "ext"
    // was used.
    EXPECT_NE(engine->playSound("wave"), kNone);
    EXPECT_EQ(engine->playSound("missing"), kNone);
}

TEST_F(BQGameSoundEngineTest, MusicReplacesTheMusicAndStaysSilentWhileMuted)
{
    BQGameSoundEngine* engine =
        useTable({{"theme", sound("tune", {{"profile", Value("music")}, {"loop", Value(true)}, {"volume", Value(0.6f)}})},
                  {"battle", sound("tune2", {{"profile", Value("music")}, {"loop", Value(true)}, {"volume", Value(0.8f)}})}});
    EXPECT_EQ(engine->playSound("theme"), kNone) << "music gives no effect id";
    const int theme = Access::musicID();
    ASSERT_NE(theme, kNone);
    EXPECT_FLOAT_EQ(engineVolume(theme), 0.6f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.6f);
    EXPECT_TRUE(Access::liveEffects().empty());

    // The music profile allows a single instance, so the old music has to be stopped before the
    // new one starts, or the audio engine would refuse the second.
    EXPECT_EQ(engine->playSound("battle"), kNone);
    const int battle = Access::musicID();
    EXPECT_NE(battle, theme);
    EXPECT_FALSE(playing(theme)) << "the old music is stopped";
    EXPECT_TRUE(playing(battle));

    engine->toggleMusicMute();
    EXPECT_TRUE(engine->isMusicMuted());
    // Muting sets the volume to 0 and leaves the music running, so unmuting doesn't have to start
    // it again.
    EXPECT_FLOAT_EQ(engineVolume(battle), 0.0f);
    EXPECT_EQ(engine->playSound("theme"), kNone);
    const int mutedTheme = Access::musicID();
    EXPECT_FLOAT_EQ(engineVolume(mutedTheme), 0.0f) << "a music started while muted starts silent";
    engine->toggleMusicMute();
    // This music has not sounded at its own volume yet. The 0.6 comes from its table entry, not
    // from the 0.8 of the music that was muted.
    EXPECT_FLOAT_EQ(engineVolume(mutedTheme), 0.6f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.6f);

    // With no music left there is no id and the volume reads 0.
    engine->stopMusic();
    EXPECT_EQ(Access::musicID(), kNone);
    EXPECT_FALSE(playing(mutedTheme));
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.0f);
}

TEST_F(BQGameSoundEngineTest, MutedMusicStaysSilentThroughVolumeChangesAndUnmutingRestoresIt)
{
    BQGameSoundEngine* engine =
        useTable({{"theme", sound("tune", {{"profile", Value("music")}, {"loop", Value(true)}, {"volume", Value(0.6f)}})}});
    engine->playSound("theme");
    const int music = Access::musicID();
    engine->setMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(engineVolume(music), 0.3f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.3f);

    engine->toggleMusicMute();
    // A pause menu fading the music back while muted.
    for (float volume : {0.1f, 0.4f, 0.6f}) {
        // The recorded volume and the audible one part here: each call stores its value, but the
        // instance stays at 0 until the mute is lifted.
        engine->setMusicVolume(volume);
        EXPECT_FLOAT_EQ(engineVolume(music), 0.0f) << volume;
    }
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.6f) << "the volume is recorded";
    engine->toggleMusicMute();
    // The last recorded volume and the starting one are both 0.6 here. The test of a fade to
    // silence further down tells them apart.
    EXPECT_FLOAT_EQ(engineVolume(music), 0.6f) << "unmuting gives the volume the music started with";
}

TEST_F(BQGameSoundEngineTest, InstanceLimitsStopTheOldestInstancesOfTheFile)
{
    ValueMap limited = {{"loop", Value(true)}, {"limit_instances", Value(2)}};
    BQGameSoundEngine* engine = useTable({{"drums", sound("long", limited)},
                                          {"drums_soft", sound("long", {{"loop", Value(true)}, {"limit_instances", Value(2)}, {"volume", Value(0.2f)}})},
                                          {"solo", sound("other", {{"loop", Value(true)}, {"limit_instances", Value(1)}})}});
    const int first = engine->playSound("drums");
    const int second = engine->playSound("drums");
    EXPECT_TRUE(playing(first)) << "two instances fit a limit of 2";
    // The new sound starts first and the oldest ones are then stopped until the limit holds: with
    // a limit of 2, the list first, second, third loses first.
    const int third = engine->playSound("drums");
    EXPECT_FALSE(playing(first));
    EXPECT_TRUE(playing(second));
    EXPECT_TRUE(playing(third));
    EXPECT_EQ(Access::instancesOf("long.caf"), (std::vector<int>{second, third}));

    // Another entry naming the same file shares the list.
    const int soft = engine->playSound("drums_soft");
    EXPECT_FALSE(playing(second));
    EXPECT_TRUE(playing(third));
    EXPECT_TRUE(playing(soft));

    const int lone = engine->playSound("solo");
    EXPECT_TRUE(playing(lone)) << "a first play is within its limit";
    // With a limit of 1 the stopping must spare the newest instance, or the sound would silence
    // itself.
    const int last = engine->playSound("solo");
    EXPECT_FALSE(playing(lone));
    EXPECT_TRUE(playing(last)) << "a limit of 1 keeps the sound just started";
    EXPECT_EQ(Access::instancesOf("other.caf"), std::vector<int>{last});
    // Stopped sounds leave the list of live effects too, and the order of play is kept across
    // files.
    EXPECT_EQ(Access::liveEffects(), (std::vector<int>{third, soft, last}));
}

TEST_F(BQGameSoundEngineTest, TableFaultsAreLoggedAtLoadAndPlayingFallsBack)
{
    // The faults are logged while the table is read, so capturing has to begin before useTable
    // creates the engine.
    bqtest::CaptureStdout capture;
    BQGameSoundEngine* engine = useTable(
        {{"unlimited", sound("long", {{"loop", Value(true)}, {"limit_instances", Value(0)}})},
         {"half", sound("other", {{"volume_min", Value(0.25f)}})},
         {"strange", sound("blip", {{"profile", Value("ambience")}})}},
        {{"group_strange", Value(ValueMap{{"sounds", names({"half"})}, {"profile", Value("voices")}})}},
        {{"fx", Value(ValueMap{{"max_instances", Value(4)}})}});
    const std::string log = capture.finish();
    for (const char* expected : {"ERROR: sound unlimited: limit_instances 0 ignored",
                                 "ERROR: sound half: volume_min without volume_max, volume_min used",
                                 "ERROR: sound strange: profile \"ambience\" is missing, \"fx\" used",
                                 "ERROR: sound group group_strange: profile \"voices\" is missing, \"fx\" used"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in " << log;
    }
    const int a = engine->playSound("unlimited");
    const int b = engine->playSound("unlimited");
    EXPECT_TRUE(playing(a) && playing(b));
    // An ignored limit means that the file's instances aren't listed at all, so both plays go on
    // side by side.
    EXPECT_TRUE(Access::instancesOf("long.caf").empty());
    const int half = engine->playSound("half");
    EXPECT_FLOAT_EQ(engineVolume(half), 0.25f);
    // "strange" falls back to "fx", whose four instances are now taken: the engine refuses a fifth.
    EXPECT_NE(engine->playSound("strange"), kNone);
    // Two plays of "unlimited", one of "half" and one of "strange" fill the four places of "fx".
    EXPECT_EQ(engine->playSound("strange"), kNone);
}

TEST_F(BQGameSoundEngineTest, GroupDelaysCountOnTheGameClock)
{
    BQGameSoundEngine* engine =
        useTable({{"hit", sound("long")}},
                 {{"group_hit", Value(ValueMap{{"sounds", names({"hit"})}, {"delay_time", Value(0.5f)}})},
                  {"group_a", Value(ValueMap{{"sounds", names({"hit"})}, {"delay_time", Value(0.5f)}, {"delay_time_group", Value("shared")}})},
                  {"group_b", Value(ValueMap{{"sounds", names({"hit"})}, {"delay_time", Value(0.5f)}, {"delay_time_group", Value("shared")}})}});
    EXPECT_NE(engine->playSound("group_hit"), kNone);
    _wallMillis += 400;
    // A refused play doesn't restart the delay. If it did, the play at 501 ms would come only 1 ms
    // after the refusal at 500 ms and be refused again.
    EXPECT_EQ(engine->playSound("group_hit"), kNone);
    _wallMillis += 100;
    EXPECT_EQ(engine->playSound("group_hit"), kNone) << "exactly 500 ms is still too soon";
    _wallMillis += 1;
    EXPECT_NE(engine->playSound("group_hit"), kNone);

    // "group_hit" played at this very moment, yet "group_a" isn't held back: without a
    // delay_time_group of its own, a group's delay concerns that group alone.
    EXPECT_NE(engine->playSound("group_a"), kNone);
    EXPECT_EQ(engine->playSound("group_b"), kNone) << "groups naming one delay key share the delay";
    _wallMillis += 501;
    EXPECT_NE(engine->playSound("group_b"), kNone);
}

TEST_F(BQGameSoundEngineTest, IteratingGroupsPlayInListOrderFromARandomStart)
{
    BQGameSoundEngine* engine =
        useTable({{"one", sound("long", {{"volume", Value(0.1f)}})},
                  {"two", sound("long", {{"volume", Value(0.2f)}})},
                  {"three", sound("long", {{"volume", Value(0.3f)}})}},
                 {{"group_count", Value(ValueMap{{"sounds", names({"one", "two", "three"})}, {"iterate", Value(true)}})}});
    // Seeding here and again below lets the test repeat the engine's first draw and so know the
    // start it picked. Each entry has a fixed volume that serves as its name.
    BQRandom::getInstance()->setSeed(kSeed);
    std::vector<float> volumes;
    for (int i = 0; i < 5; ++i) volumes.push_back(engineVolume(engine->playSound("group_count")));
    BQRandom::getInstance()->setSeed(kSeed);
    const int start = BQUtils::randomInt(0, 2, BQRandom::Stream::Presentation);
    const float order[] = {0.1f, 0.2f, 0.3f};
    // After the first draw the order is fixed and wraps round. A start of 2 gives 0.3, 0.1, 0.2,
    // 0.3, 0.1.
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(volumes[i], order[(start + i) % 3]) << i;
}

TEST_F(BQGameSoundEngineTest, ChoicesAndVolumesDrawFromThePresentationStream)
{
    // The volume ranges don't overlap, so one number shows both which sound was chosen and whether
    // its volume was drawn within the limits.
    BQGameSoundEngine* engine =
        useTable({{"a", sound("long", {{"volume_min", Value(0.2f)}, {"volume_max", Value(0.4f)}})},
                  {"b", sound("other", {{"volume_min", Value(0.6f)}, {"volume_max", Value(0.8f)}})}},
                 {{"group_ab", Value(ValueMap{{"sounds", names({"a", "b"})}})}});
    BQRandom::getInstance()->setSeed(kSeed);
    std::vector<float> volumes;
    for (int i = 0; i < 8; ++i) volumes.push_back(engineVolume(engine->playSound("group_ab")));
    // The first gameplay number after eight plays must equal the first one after a fresh seed. If
    // a sound drew from that stream, playing it would change the course of the game for the same
    // seed.
    const std::uint32_t gameplay = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
    BQRandom::getInstance()->setSeed(kSeed);
    EXPECT_EQ(gameplay, BQRandom::getInstance()->next(BQRandom::Stream::Gameplay)) << "the gameplay stream is untouched";
    bool low = false;
    bool high = false;
    for (float volume : volumes) {
        // The upper bound is excluded, so volume_max itself is not expected as a result.
        const bool inA = volume >= 0.2f && volume < 0.4f;
        const bool inB = volume >= 0.6f && volume < 0.8f;
        EXPECT_TRUE(inA || inB) << volume;
        low = low || inA;
        high = high || inB;
    }
    EXPECT_TRUE(low && high) << "both sounds are chosen in eight plays";
}

TEST_F(BQGameSoundEngineTest, MutingEffectsStopsThemAndStopsNewOnes)
{
    BQGameSoundEngine* engine =
        useTable({{"loop", sound("long", {{"loop", Value(true)}})},
                  {"theme", sound("tune", {{"profile", Value("music")}, {"loop", Value(true)}})}});
    engine->playSound("theme");
    const int a = engine->playSound("loop");
    const int b = engine->playSound("loop");
    // Unlike the music, which keeps running at volume 0 when muted, effects are stopped for good
    // and their ids become useless.
    engine->toggleEffectsMute();
    EXPECT_TRUE(engine->isEffectsMuted());
    EXPECT_FALSE(playing(a));
    EXPECT_FALSE(playing(b));
    EXPECT_TRUE(Access::liveEffects().empty());
    EXPECT_TRUE(playing(Access::musicID())) << "the music is not an effect";
    // While muted, a play starts nothing at all and gives no id, so there is nothing to bring back
    // later.
    EXPECT_EQ(engine->playSound("loop"), kNone);
    engine->toggleEffectsMute();
    EXPECT_FALSE(playing(a)) << "unmuting restarts nothing";
    EXPECT_NE(engine->playSound("loop"), kNone);
}

TEST_F(BQGameSoundEngineTest, StopPauseAndVolumeOfLiveEffectsOnly)
{
    BQGameSoundEngine* engine =
        useTable({{"loop", sound("long", {{"loop", Value(true)}})},
                  {"theme", sound("tune", {{"profile", Value("music")}, {"loop", Value(true)}})}});
    engine->playSound("theme");
    const int music = Access::musicID();
    const int a = engine->playSound("loop");
    const int b = engine->playSound("loop");
    engine->setSoundVolume(a, 0.5f);
    EXPECT_FLOAT_EQ(engine->getSoundVolume(a), 0.5f);
    // Calls that take an id act only on ids in the list of live effects. The music's id isn't
    // there, so setting its volume does nothing and reading it gives 0.
    engine->setSoundVolume(music, 0.1f);
    EXPECT_FLOAT_EQ(engineVolume(music), 1.0f) << "the music is not a live effect";
    EXPECT_FLOAT_EQ(engine->getSoundVolume(music), 0.0f);

    engine->pauseAllSounds();
    // 2 is the state after pausing and 1 the state of a sound that plays; the music must not reach
    // 2, because pauseAllSounds is for effects.
    EXPECT_EQ(AudioEngineTestAccess::state(a), 2);
    EXPECT_EQ(AudioEngineTestAccess::state(b), 2);
    EXPECT_NE(AudioEngineTestAccess::state(music), 2);
    engine->resumeAllSounds();
    EXPECT_EQ(AudioEngineTestAccess::state(a), 1);

    engine->stopSound(music);
    EXPECT_TRUE(playing(music));
    engine->stopSound(a);
    EXPECT_FALSE(playing(a));
    EXPECT_EQ(Access::liveEffects(), std::vector<int>{b});
    // Stops what is left of the effects; the music lives outside their list and goes on.
    engine->stopAllSounds();
    EXPECT_FALSE(playing(b));
    EXPECT_TRUE(playing(music));
}

TEST_F(BQGameSoundEngineTest, AFinishedEffectLeavesTheListsAndReadsVolumeZero)
{
    // The limit is there to make the engine list the instance under its file, so that the test can
    // see it removed from both lists.
    BQGameSoundEngine* engine = useTable({{"blip", sound("blip", {{"limit_instances", Value(3)}, {"volume", Value(0.5f)}})}});
    const int id = engine->playSound("blip");
    ASSERT_NE(id, kNone);
    EXPECT_FLOAT_EQ(engine->getSoundVolume(id), 0.5f);
    // The engine learns of the end through the scheduler, so the scheduler has to be driven;
    // waiting without it would leave the id listed.
    ASSERT_TRUE(bqtest::updateSchedulerUntil([] { return Access::liveEffects().empty(); }));
    EXPECT_FLOAT_EQ(engine->getSoundVolume(id), 0.0f);
    EXPECT_TRUE(Access::instancesOf("blip.caf").empty());
}

// On the game's clock an effect plays for its file's length on that clock: the device's own end (here long
// before, a run far faster than the device) does not free its place, and a profile full by that count refuses.
TEST_F(BQGameSoundEngineTest, OnTheGameClockEffectsLastTheirLengthThereAndTheProfileCountsByIt)
{
    double now = 10.0;
    std::vector<std::string> asked;
    // The first function tells the time in seconds, the second gives a file's length in seconds.
    // The length for "blip.caf" is 0.5, ten times that of the real tone, so the two ways of
    // counting give different answers.
    BQGameSoundEngine::setGameClock([&now] { return now; },
                                    [&asked](const std::string& path) {
                                        asked.push_back(path);
                                        return path == "blip.caf" ? 0.5 : 4.0;
                                    });
    BQGameSoundEngine* engine = useTable({{"blip", sound("blip", {{"profile", Value("short")}})}}, {},
                                         {{"fx", Value(ValueMap{{"max_instances", Value(20)}})},
                                          {"short", Value(ValueMap{{"max_instances", Value(2)}})}});
    const int first = engine->playSound("blip");
    const int second = engine->playSound("blip");
    ASSERT_NE(first, kNone);
    ASSERT_NE(second, kNone);
    // The device plays the 50 ms tone out; the game's clock has not moved.
    ASSERT_TRUE(bqtest::updateSchedulerUntil([first, second] { return !playing(first) && !playing(second); }));
    EXPECT_EQ(Access::liveEffects(), (std::vector<int>{first, second})) << "still playing on the game's clock";
    {
        bqtest::CaptureStdout out;
        EXPECT_EQ(engine->playSound("blip"), kNone) << "the profile is full";
        EXPECT_NE(out.finish().find("Fail to play blip.caf cause by limited max instance of AudioProfile"),
                  std::string::npos);
    }
    // Half a second later on the game's clock both are over.
    now = 10.5;
    const int third = engine->playSound("blip");
    ASSERT_NE(third, kNone);
    EXPECT_EQ(Access::liveEffects(), std::vector<int>{third});
    EXPECT_EQ(asked, std::vector<std::string>{"blip.caf"}) << "the length is read once per file";

    // A pause holds the clock of the effects that wait in it.
    engine->pauseAllSounds();
    now = 20.0;
    // Time spent paused isn't counted. The third sound resumes at 20.0 and ends at 20.5, so at
    // 20.4 it still holds one of the two places and the new sound takes the other.
    engine->resumeAllSounds();
    now = 20.4;
    EXPECT_NE(engine->playSound("blip"), kNone);
    EXPECT_EQ(Access::liveEffects().size(), 2u) << "the paused one has 0.1 s of its length left";
    now = 20.6;
    // At 20.6 the third sound is over, while the one begun at 20.4 lasts until 20.9. That frees
    // exactly one place, and the list has two entries again.
    EXPECT_NE(engine->playSound("blip"), kNone);
    EXPECT_EQ(Access::liveEffects().size(), 2u);
    // The functions refer to now and asked, which end with this test body. TearDown also clears
    // the clock, but it runs only after they are gone.
    BQGameSoundEngine::setGameClock(nullptr, nullptr);
}

TEST_F(BQGameSoundEngineTest, MusicInACafFileRestartsWhenItEnds)
{
    BQGameSoundEngine* engine =
        useTable({{"jingle", sound("blip", {{"profile", Value("music")}, {"volume", Value(0.7f)}})}});
    engine->playSound("jingle");
    const int first = Access::musicID();
    ASSERT_NE(first, kNone);
    // Waits for any change of the id, which losing the music would satisfy as well; the check
    // against kNone below rules that out.
    ASSERT_TRUE(bqtest::updateSchedulerUntil([first] { return Access::musicID() != first; }));
    const int again = Access::musicID();
    EXPECT_NE(again, kNone) << "the music starts again by its name";
    // The restart is a full play of the table entry, so the new instance has the entry's volume
    // although its id is new.
    EXPECT_FLOAT_EQ(engineVolume(again), 0.7f);
    EXPECT_TRUE(Access::liveEffects().empty());
}

TEST_F(BQGameSoundEngineTest, AGroupProfileCanMakeItsSoundTheMusic)
{
    // "tune" names no profile and would be an effect. The group's profile takes its place for
    // plays through the group and leaves the entry itself alone.
    BQGameSoundEngine* engine =
        useTable({{"tune", sound("tune", {{"loop", Value(true)}})}},
                 {{"group_themes", Value(ValueMap{{"sounds", names({"tune"})}, {"profile", Value("music")}})}});
    EXPECT_EQ(engine->playSound("group_themes"), kNone);
    EXPECT_NE(Access::musicID(), kNone);
    EXPECT_NE(engine->playSound("tune"), kNone) << "played alone it is an effect";
}

TEST_F(BQGameSoundEngineTest, SoundListsPreloadOnceAndUnloadWithBreadcrumbs)
{
    BQGameSoundEngine* engine = useTable({{"hit", sound("long")},
                                          {"miss", sound("other", {{"ext", Value("caf")}})},
                                          {"nofile", Value(ValueMap{{"volume", Value(1.0f)}})}});
    // "hit" is in both lists, "nofile" has no file to load and "ghost" isn't in the table. Only
    // the last is logged as an error, and neither of the last two is counted as preloaded.
    writeAssetPlist("level1_sounds.plist", {{"hit", Value(true)}, {"miss", Value(true)}, {"nofile", Value(true)}});
    writeAssetPlist("level2_sounds.plist", {{"hit", Value(true)}, {"ghost", Value(true)}});
    bqtest::CaptureStdout capture;
    engine->preloadSoundList("level1_sounds.plist");
    engine->preloadSoundList("level2_sounds.plist");
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: sound list level2_sounds.plist names the unknown sound ghost"), std::string::npos) << log;
    std::vector<std::string> preloaded = Access::preloadedNames();
    // The names come in no order the test relies on, so they are sorted before comparing.
    std::sort(preloaded.begin(), preloaded.end());
    EXPECT_EQ(preloaded, (std::vector<std::string>{"hit", "miss"}));
    EXPECT_TRUE(engine->isPreloadRequested());
    const auto& calls = platform().getCalls();
    // Exactly one breadcrumb shows that the second list didn't load "hit" again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "crash value game_load_assets = sound: long.caf"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "crash value game_load_assets = sound: other.caf"), 1);
    // Decoding runs in the background and is counted when it completes, so the scheduler must run
    // until both files have reported.
    ASSERT_TRUE(bqtest::updateSchedulerUntil([] { return Access::preloadedCount() == 2; }));

    // Lists aren't counted against each other: "hit" is unloaded with the first list even though
    // the second one named it too.
    engine->unloadSoundList("level1_sounds.plist");
    EXPECT_TRUE(Access::preloadedNames().empty());
    EXPECT_FALSE(engine->isPreloadRequested());
    EXPECT_EQ(Access::preloadedCount(), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "crash value game_unload_assets_single_sound = long.caf"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "crash value game_unload_assets_single_sound = other.caf"), 1);
}

TEST_F(BQGameSoundEngineTest, WithoutDecodingAheadAListIsCheckedAndCountedAndASoundIsDecodedWhenFirstPlayed)
{
    // Ends the audio engine before anything else, so that finding its implementation later proves
    // that the list started it. The decoding switch must be set before the list is loaded.
    AudioEngine::end();
    BQGameSoundEngine::setDecodingAhead(false);
    BQGameSoundEngine* engine = useTable({{"hit", sound("long")}, {"miss", sound("other")}});
    writeAssetPlist("level1_sounds.plist", {{"hit", Value(true)}, {"miss", Value(true)}, {"ghost", Value(true)}});
    bqtest::CaptureStdout capture;
    engine->preloadSoundList("level1_sounds.plist");
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: sound list level1_sounds.plist names the unknown sound ghost"), std::string::npos) << log;
    EXPECT_TRUE(engine->isPreloadRequested());
    // The two known sounds are counted and "ghost" is not. Code that waits for the count to reach
    // the size of its request therefore finishes without any decode.
    EXPECT_EQ(Access::preloadedCount(), 2) << "counted at once, with nothing to wait for";
    ASSERT_NE(AudioEngineTestAccess::impl(), nullptr) << "the audio engine starts with the list, not in a play";
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 0u) << "nothing is decoded ahead";

    const int id = engine->playSound("hit");
    ASSERT_NE(id, kNone);
    EXPECT_EQ(AudioEngineTestAccess::cacheCount(), 1u) << "only the sound played is decoded";
    // An id is returned before the sound is ready; it reaches the playing state only once the
    // decode has come back through the scheduler.
    ASSERT_TRUE(bqtest::updateSchedulerUntil([id] { return AudioEngineTestAccess::state(id) == 1; }))
        << "the first play waits for its decode and then plays";

    engine->unloadSoundList("level1_sounds.plist");
    EXPECT_EQ(Access::preloadedCount(), 0);
}

} // namespace

// --- Fades ---

// Runs fades on a node of its own through the ordinary action machinery.
class BQSoundFadeTest : public BQGameSoundEngineTest {
protected:
    void SetUp() override
    {
        BQGameSoundEngineTest::SetUp();
        _node = engine::Node::create();
        // create returns an autoreleased node, and this reference keeps it alive as the target of
        // the actions until TearDown.
        _node->retain();
    }

    void TearDown() override
    {
        // The actions go first, while their node and the sound engine they change still exist; the
        // base TearDown comes last for the same reason.
        _actions->removeAllActions();
        _node->release();
        _actions->release();
        BQGameSoundEngineTest::TearDown();
    }

    // The first step of an interval action only starts its clock.
    void run(engine::Action* action)
    {
        _actions->addAction(action, _node, false);
        // An update of zero uses up that first step, so the times later passed to step count in
        // full from the fade's start.
        _actions->update(0.0f);
    }
    void step(float dt) { _actions->update(dt); }
    bool running() const { return _actions->getNumberOfRunningActionsInTarget(_node) > 0; }

    BQGameSoundEngine* playTheme(float volume)
    {
        BQGameSoundEngine* engine = useTable(
            {{"theme", sound("tune", {{"profile", Value("music")}, {"loop", Value(true)}, {"volume", Value(volume)}})},
             {"loop", sound("long", {{"loop", Value(true)}, {"volume", Value(0.6f)}})},
             {"blip", sound("blip")}});
        // Music gives no id even when it plays, so tests that need it read Access::musicID
        // afterwards.
        EXPECT_EQ(engine->playSound("theme"), kNone);
        return engine;
    }

    engine::ActionManager* _actions = new engine::ActionManager();
    engine::Node* _node = nullptr;
};

TEST_F(BQSoundFadeTest, MusicFadeMovesInAStraightLineAndEndsExactlyOnItsTarget)
{
    BQGameSoundEngine* engine = playTheme(0.8f);
    const int music = Access::musicID();
    // From 0.8 to 0.2 in one second: a quarter of the way is 0.8 - 0.6 * 0.25 = 0.65, and three
    // quarters give 0.35.
    run(MusicFade::create(1.0f, 0.2f));
    step(0.25f);
    EXPECT_NEAR(engine->getMusicVolume(), 0.65f, 1e-5f);
    EXPECT_NEAR(engineVolume(music), 0.65f, 1e-5f);
    step(0.5f);
    EXPECT_NEAR(engine->getMusicVolume(), 0.35f, 1e-5f);
    // The total is now 1.05 seconds. The fade must stop at its end instead of running on below
    // 0.2, and the exact comparison shows that the target itself is set, without rounding left
    // over.
    step(0.3f);
    EXPECT_FALSE(running());
    EXPECT_EQ(engine->getMusicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(engineVolume(music), 0.2f);
}

TEST_F(BQSoundFadeTest, AMusicFadeOfNoDurationSetsTheTargetOnItsFirstStep)
{
    BQGameSoundEngine* engine = playTheme(0.8f);
    // Added directly instead of through run, so that the one step below is the first. A duration
    // of 0 must neither divide by zero nor need a second step.
    _actions->addAction(MusicFade::create(0.0f, 0.3f), _node, false);
    step(0.016f);
    EXPECT_EQ(engine->getMusicVolume(), 0.3f);
    EXPECT_FALSE(running());
}

TEST_F(BQSoundFadeTest, AfterAFadeToSilenceTogglingTheMuteRestoresTheStartingVolume)
{
    BQGameSoundEngine* engine = playTheme(0.7f);
    const int music = Access::musicID();
    run(MusicFade::create(0.1f, 0.0f));
    step(0.2f);
    EXPECT_EQ(engineVolume(music), 0.0f);
    // Muting twice returns to the volume from the table. The last volume set was 0, so restoring
    // that one would have left the music silent.
    engine->toggleMusicMute();
    engine->toggleMusicMute();
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(engineVolume(music), 0.7f);
}

TEST_F(BQSoundFadeTest, AFadeRemovedWithItsNodeEndsWhereItStands)
{
    BQGameSoundEngine* engine = playTheme(1.0f);
    run(MusicFade::create(1.0f, 0.0f));
    step(0.5f);
    // Removal halfway leaves 1.0 - 0.5 = 0.5. The fade neither jumps to its target nor goes on,
    // and code that removes a node must set the final volume itself.
    _actions->removeAllActionsFromTarget(_node);
    step(1.0f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.5f);
}

TEST_F(BQSoundFadeTest, SoundFadeOutLowersOneEffectToSilenceAndLeavesItPlaying)
{
    BQGameSoundEngine* engine = playTheme(0.8f);
    const int loop = engine->playSound("loop");
    ASSERT_NE(loop, kNone);
    const int other = engine->playSound("blip");
    // The fade starts from the effect's current volume: after 0.5 of 2 seconds, 0.6 has fallen by
    // a quarter to 0.45.
    run(BQActionSoundFadeOut::create(loop, 2.0f));
    step(0.5f);
    EXPECT_NEAR(engine->getSoundVolume(loop), 0.45f, 1e-5f);
    step(2.0f);
    EXPECT_FALSE(running());
    EXPECT_EQ(engine->getSoundVolume(loop), 0.0f);
    EXPECT_TRUE(playing(loop)) << "stopping it is the caller's business";
    // Only the given id is changed; the second effect and the music keep their volumes.
    EXPECT_FLOAT_EQ(engine->getSoundVolume(other), 1.0f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.8f);
}

TEST_F(BQSoundFadeTest, AFadeOutOfAnEffectThatEndedChangesNothingAudible)
{
    BQGameSoundEngine* engine = playTheme(0.8f);
    const int gone = engine->playSound("loop");
    engine->stopSound(gone);
    const int loop = engine->playSound("loop");
    // The new effect must have a different id, or the fade aimed at the stopped one would lower it
    // as well.
    ASSERT_NE(loop, gone);
    run(BQActionSoundFadeOut::create(gone, 0.5f));
    // Stepping through an ended effect must be harmless: the volume calls find no live effect
    // under that id, and the fade still runs its time and finishes.
    step(0.25f);
    step(0.5f);
    EXPECT_FALSE(running());
    EXPECT_FALSE(playing(gone));
    EXPECT_EQ(engine->getSoundVolume(gone), 0.0f);
    EXPECT_FLOAT_EQ(engine->getSoundVolume(loop), 0.6f);
    EXPECT_FLOAT_EQ(engine->getMusicVolume(), 0.8f);
}
