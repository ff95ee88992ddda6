/*
 * Turns names from the sound table into plays on the audio engine. A group name picks one member,
 * a sound name gives path, loop, volume and profile, and the profile then sends the play to the
 * single music channel or to the effects. Started effects are listed by id in _liveEffects, which
 * stopping, pausing and volume changes consult. They leave that list when stopped, when the device
 * reports their end or, with a game clock set, when their length has passed on it. Callbacks reach
 * the object through a shared cell that the destructor sets to null.
 */
#include "game/app/BQGameSoundEngine.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/app/BQClock.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

using engine::Value;
using engine::ValueMap;
using engine::experimental::AudioEngine;
using engine::experimental::AudioProfile;

namespace {

BQGameSoundEngine* s_instance = nullptr;
std::function<double()> s_clockNow;
std::function<double(const std::string&)> s_fileLength;
bool s_decodeAhead = true;

const char* const kGroupPrefix = "group_";
const char* const kDefaultProfile = "fx";
const char* const kMusicProfile = "music";

ValueMap readList(const std::string& file)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files->getValueMapFromFile(files->fullPathForFilename(file));
}

void eraseValue(std::vector<int>& ids, int id)
{
    // Drops each occurrence of the id; an id that is not in the list changes nothing.
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

bool contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

BQGameSoundEngine* BQGameSoundEngine::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameSoundEngine();
    return s_instance;
}

void BQGameSoundEngine::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQGameSoundEngine::setGameClock(std::function<double()> now, std::function<double(const std::string&)> length)
{
    s_clockNow = std::move(now);
    s_fileLength = std::move(length);
}

void BQGameSoundEngine::setDecodingAhead(bool decode)
{
    s_decodeAhead = decode;
}

void BQGameSoundEngine::setInstance(BQGameSoundEngine* engine)
{
    // Without this test, putting the current engine in place again would delete it and keep a
    // dangling pointer. The engine passed in is owned from here on and deleted by destroyInstance.
    if (engine == s_instance) return;
    delete s_instance;
    s_instance = engine;
}

BQGameSoundEngine::BQGameSoundEngine() : _self(std::make_shared<BQGameSoundEngine*>(this))
{
    const ValueMap table = readList("sounds.plist");
    _sounds = BQUtils::flattenValueMap(BQUtils::getValue(table, "sounds").asValueMap());
    _groups = BQUtils::flattenValueMap(BQUtils::getValue(table, "groups").asValueMap());
    for (const auto& entry : BQUtils::getValue(table, "profiles").asValueMap()) {
        AudioProfile profile;
        profile.name = entry.first;
        // Clamped before the cast, since a negative number would turn into a huge unsigned limit.
        // Zero means no limit in isFullOnGameClock.
        profile.maxInstances =
            static_cast<unsigned int>(std::max(0, BQUtils::getValue(entry.second.asValueMap(), "max_instances").asInt()));
        profile.minDelay = 0.0;
        _profiles.push_back(profile);
    }

    // Faults in the table are reported once here; playing falls back quietly.
    if (findProfile(kDefaultProfile) == nullptr) {
        engine::log("ERROR: sounds.plist: profile \"%s\" is missing, sounds play without a profile", kDefaultProfile);
    }
    for (const auto& entry : _sounds) {
        const ValueMap& sound = entry.second.asValueMap();
        const std::string profile = BQUtils::getValue(sound, "profile").asString();
        if (!profile.empty() && findProfile(profile) == nullptr) {
            engine::log("ERROR: sound %s: profile \"%s\" is missing, \"fx\" used", entry.first.c_str(), profile.c_str());
        }
        if (!BQUtils::hasValue(sound, "volume") && BQUtils::hasValue(sound, "volume_min") && !BQUtils::hasValue(sound, "volume_max")) {
            engine::log("ERROR: sound %s: volume_min without volume_max, volume_min used", entry.first.c_str());
        }
        if (BQUtils::hasValue(sound, "limit_instances") && BQUtils::getValue(sound, "limit_instances").asInt() <= 0) {
            engine::log("ERROR: sound %s: limit_instances %d ignored", entry.first.c_str(),
                        BQUtils::getValue(sound, "limit_instances").asInt());
        }
    }
    for (const auto& entry : _groups) {
        const std::string profile = BQUtils::getValue(entry.second.asValueMap(), "profile").asString();
        if (!profile.empty() && findProfile(profile) == nullptr) {
            engine::log("ERROR: sound group %s: profile \"%s\" is missing, \"fx\" used", entry.first.c_str(),
                        profile.c_str());
        }
    }
}

// The cell is set to null before anything is stopped, so a finish callback that comes during or
// after the stops cannot change the list being walked or start the music again on an object being
// destroyed.
BQGameSoundEngine::~BQGameSoundEngine()
{
    *_self = nullptr;
    for (int id : _liveEffects) AudioEngine::stop(id);
    if (_musicID != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(_musicID);
}

// The pointer leads into _profiles, which is filled only by the constructor, so it stays valid as
// long as the engine object does.
const AudioProfile* BQGameSoundEngine::findProfile(const std::string& name) const
{
    for (const AudioProfile& profile : _profiles) {
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

const ValueMap* BQGameSoundEngine::soundEntry(const std::string& name) const
{
    const auto it = _sounds.find(name);
    // An entry that is not a map is treated like an unknown name, so callers can read its keys
    // without checking.
    if (it == _sounds.end() || it->second.getType() != Value::Type::MAP) return nullptr;
    return &it->second.asValueMap();
}

std::string BQGameSoundEngine::pathOf(const ValueMap& entry) const
{
    if (!BQUtils::hasValue(entry, "file")) return "";
    const std::string file = BQUtils::getValue(entry, "file").asString();
    // A "file" of "a" gives "a.caf", and with an "ext" of "mp3" it gives "a.mp3"; "ext" is written
    // without the dot.
    return BQUtils::hasValue(entry, "ext") ? file + "." + BQUtils::getValue(entry, "ext").asString() : file + _defaultExtension;
}

// A fixed "volume" wins over the range. With "volume_min" 0.6 and "volume_max" 0.9 each play draws
// a new value between them, and with none of the keys the sound plays at full volume.
float BQGameSoundEngine::volumeOf(const ValueMap& entry) const
{
    if (BQUtils::hasValue(entry, "volume")) return BQUtils::getValue(entry, "volume").asFloat();
    if (!BQUtils::hasValue(entry, "volume_min")) return 1.0f;
    const float minimum = BQUtils::getValue(entry, "volume_min").asFloat();
    if (!BQUtils::hasValue(entry, "volume_max")) return minimum;
    return BQUtils::randomUniform(minimum, BQUtils::getValue(entry, "volume_max").asFloat(), BQRandom::Stream::Presentation);
}

int BQGameSoundEngine::playSound(const std::string& name)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix stays on the name because the groups are looked up with it.
    if (name.rfind(kGroupPrefix, 0) == 0) return playGroup(name);
    return playEntry(name, "");
}

void BQGameSoundEngine::playSoundForCallback(const std::string& name)
{
    (void)playSound(name);
}

int BQGameSoundEngine::playGroup(const std::string& name)
{
    const auto it = _groups.find(name);
    if (it == _groups.end()) return AudioEngine::INVALID_AUDIO_ID;
    const ValueMap& group = it->second.asValueMap();

    const float delay = BQUtils::getValue(group, "delay_time").asFloat();
    if (delay > 0.0f) {
        const std::string delayGroup = BQUtils::getValue(group, "delay_time_group").asString();
        // Groups that name the same "delay_time_group" share one time stamp, so a play of one also
        // holds back the others.
        const std::string& key = delayGroup.empty() ? name : delayGroup;
        const std::int64_t now = BQClock::getInstance()->getWallMillis();
        const auto last = _lastPlayOfDelayKey.find(key);
        // The delay is in seconds and the stamps in milliseconds. With a delay of 0.5 and a last
        // play at 1000, a call at 1500 is still refused and one at 1501 goes through.
        if (last != _lastPlayOfDelayKey.end() && static_cast<std::int64_t>(delay * 1000.0f) >= now - last->second) {
            return AudioEngine::INVALID_AUDIO_ID;
        }
        // Stamped before the sound is started, so a play refused further on, by the mute for
        // instance, still begins the delay. A call refused just above does not prolong it.
        _lastPlayOfDelayKey[key] = now;
    }

    const engine::ValueVector& sounds = BQUtils::getValue(group, "sounds").asValueVector();
    const int count = static_cast<int>(sounds.size());
    if (count == 0) {
        engine::log("ERROR: sound group %s has no sounds", name.c_str());
        return AudioEngine::INVALID_AUDIO_ID;
    }
    int position = 0;
    if (BQUtils::getValue(group, "iterate").asBool()) {
        const auto next = _nextSoundInGroup.find(name);
        // An iterating group starts at a random member and then goes round in order: with 3 sounds
        // and a start at 1, the positions are 1, 2, 0, 1.
        position = next != _nextSoundInGroup.end() ? next->second
                                                   : BQUtils::randomInt(0, count - 1, BQRandom::Stream::Presentation);
        _nextSoundInGroup[name] = position + 1 == count ? 0 : position + 1;
    } else {
        position = BQUtils::randomInt(0, count - 1, BQRandom::Stream::Presentation);
    }
    // Members are looked up as single sounds, so a group cannot contain another group. A profile
    // on the group overrides the member's own, and an empty one leaves it in force.
    return playEntry(sounds[static_cast<std::size_t>(position)].asString(), BQUtils::getValue(group, "profile").asString());
}

int BQGameSoundEngine::playEntry(const std::string& name, const std::string& profileOverride)
{
    const ValueMap* entry = soundEntry(name);
    if (entry == nullptr) return AudioEngine::INVALID_AUDIO_ID;
    const std::string path = pathOf(*entry);
    if (path.empty()) return AudioEngine::INVALID_AUDIO_ID;
    const bool loop = BQUtils::getValue(*entry, "loop").asBool();
    const float volume = volumeOf(*entry);

    std::string profileName = profileOverride;
    if (profileName.empty()) profileName = BQUtils::getValue(*entry, "profile").asString();
    if (profileName.empty()) profileName = kDefaultProfile;
    const AudioProfile* profile = findProfile(profileName);
    // An unknown profile becomes "fx", and if that is missing too the pointer stays null and the
    // sound plays without a profile. This comes before the music test, so a table lacking the
    // "music" profile plays its music as ordinary effects.
    if (profile == nullptr) {
        profileName = kDefaultProfile;
        profile = findProfile(profileName);
    }

    if (profileName == kMusicProfile) {
        // Kept so that onFinish can play the same entry again. For music chosen from a group this
        // is the member's name, so the repeat does not pick anew.
        _musicName = name;
        startMusic(path, loop, volume, profile);
        return AudioEngine::INVALID_AUDIO_ID;
    }
    const int id = startEffect(path, loop, volume, profile);
    if (id == AudioEngine::INVALID_AUDIO_ID) return id;
    // Applied only after the new sound has started, so a refused play does not cost an older
    // instance its place.
    if (BQUtils::hasValue(*entry, "limit_instances")) {
        const int limit = BQUtils::getValue(*entry, "limit_instances").asInt();
        if (limit > 0) keepWithinInstanceLimit(path, limit, id);
    }
    return id;
}

// The oldest instances of the file go until the new one fits; the list starts empty, so a limit of 1
// keeps the sound just started.
void BQGameSoundEngine::keepWithinInstanceLimit(const std::string& path, int limit, int audioID)
{
    std::vector<int>& ids = _instancesPerFile[path];
    // With a limit of 2 and ids 4 and 5 listed, starting 6 removes and stops 4 and leaves 5 and 6.
    // stopSound ignores a listed id that is no longer live.
    while (static_cast<int>(ids.size()) >= limit) {
        const int oldest = ids.front();
        ids.erase(ids.begin());
        stopSound(oldest);
    }
    ids.push_back(audioID);
}

int BQGameSoundEngine::startEffect(const std::string& path, bool loop, float volume, const AudioProfile* profile)
{
    if (_effectsMuted) return AudioEngine::INVALID_AUDIO_ID;
    const bool gameClock = static_cast<bool>(s_clockNow);
    if (gameClock) {
        // Effects that have run out must go first, or they would still count against the limits
        // tested next.
        reapPlayedOut();
        if (isFullOnGameClock(path, profile)) return AudioEngine::INVALID_AUDIO_ID;
    }
    const int id = AudioEngine::play2d(path, loop, volume, profile);
    if (id == AudioEngine::INVALID_AUDIO_ID) return id;
    _liveEffects.push_back(id);
    if (gameClock) {
        auto length = _fileLengths.find(path);
        if (length == _fileLengths.end()) {
            const double seconds = s_fileLength ? s_fileLength(path) : 0.0;
            // Each file is measured once. A missing length function or a length that is negative,
            // infinite or not a number is stored as 0, and such an effect is cleared at the next
            // start of an effect.
            length = _fileLengths.emplace(path, std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0).first;
        }
        // An effect of 1.5 seconds started at 12.0 ends at 13.5. Infinity is never reached by the
        // clock and stays infinite when resumeAllSounds adds the paused time.
        _effectEnds[id] = loop ? std::numeric_limits<double>::infinity() : s_clockNow() + length->second;
        _effectProfiles[id] = profile != nullptr ? profile->name : std::string();
    }
    // Copied to a local because a lambda that named the member would capture the object's own
    // pointer, which may be gone when the callback runs.
    std::shared_ptr<BQGameSoundEngine*> self = _self;
    AudioEngine::setFinishCallback(id, [self](int audioID, const std::string& file) {
        if (*self != nullptr) (*self)->onFinish(audioID, file);
    });
    return id;
}

void BQGameSoundEngine::startMusic(const std::string& path, bool loop, float volume, const AudioProfile* profile)
{
    // There is one music channel, so the old piece has to stop before its id is overwritten.
    if (_musicID != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(_musicID);
    // Muted music is started at volume 0 instead of being left out, so unmuting only has to raise
    // the volume.
    _musicID = AudioEngine::play2d(path, loop, _musicMuted ? 0.0f : volume, profile);
    _musicFile = path;
    _storedMusicVolume = volume;
    _currentMusicVolume = volume;
    if (_musicID == AudioEngine::INVALID_AUDIO_ID) return;
    std::shared_ptr<BQGameSoundEngine*> self = _self;
    AudioEngine::setFinishCallback(_musicID, [self](int audioID, const std::string& file) {
        if (*self != nullptr) (*self)->onFinish(audioID, file);
    });
}

// The music is told by its id: its file is a ".caf" like the effects', so the extension cannot tell.
void BQGameSoundEngine::onFinish(int audioID, const std::string& path)
{
    if (audioID == _musicID) {
        // Cleared before playing again, so startMusic does not try to stop the id that has just
        // ended. Music without "loop" therefore repeats too, with its volume worked out anew.
        _musicID = AudioEngine::INVALID_AUDIO_ID;
        (void)playSound(_musicName);
        return;
    }
    // On the game's clock an effect ends when its length has passed there, however fast the device played it.
    if (_effectEnds.count(audioID) != 0) return;
    eraseValue(_liveEffects, audioID);
    const auto ids = _instancesPerFile.find(path);
    if (ids != _instancesPerFile.end()) eraseValue(ids->second, audioID);
}

void BQGameSoundEngine::reapPlayedOut()
{
    // While paused, the ends have not yet been moved by the length of the pause, so comparing them
    // with the clock would end effects too early.
    if (_pausedAt >= 0.0) return;
    const double now = s_clockNow();
    // Collected first because forgetEffect erases from the map being walked, which would
    // invalidate the loop's iterator.
    std::vector<int> ended;
    for (const auto& effect : _effectEnds) {
        if (effect.second <= now) ended.push_back(effect.first);
    }
    for (int id : ended) {
        // The device may still be playing the file when the game's clock runs faster than real
        // time.
        AudioEngine::stop(id);
        forgetEffect(id);
    }
}

bool BQGameSoundEngine::isFullOnGameClock(const std::string& path, const AudioProfile* profile) const
{
    // The music takes one of the audio engine's instances as well, so it counts here, though not
    // in the profile count below.
    const std::size_t playing = _liveEffects.size() + (_musicID != AudioEngine::INVALID_AUDIO_ID ? 1u : 0u);
    if (playing >= AudioEngine::MAX_INSTANCES) {
        engine::log("Fail to play %s cause by limited max instance of AudioEngine", path.c_str());
        return true;
    }
    if (profile == nullptr || profile->maxInstances == 0) return false;
    const auto inProfile = static_cast<unsigned int>(std::count_if(
        _effectProfiles.begin(), _effectProfiles.end(),
        [profile](const std::pair<const int, std::string>& effect) { return effect.second == profile->name; }));
    // With a limit of 3, a play is accepted while 2 effects of the profile are live and refused
    // while 3 are.
    if (inProfile < profile->maxInstances) return false;
    engine::log("Fail to play %s cause by limited max instance of AudioProfile", path.c_str());
    return true;
}

void BQGameSoundEngine::forgetEffect(int audioID)
{
    eraseValue(_liveEffects, audioID);
    _effectEnds.erase(audioID);
    _effectProfiles.erase(audioID);
    // The path is not known here, so the id is taken out of the list of each file.
    for (auto& file : _instancesPerFile) eraseValue(file.second, audioID);
}

void BQGameSoundEngine::stopSound(int audioID)
{
    // The music's id is not in the live list, so this test also keeps the music from being stopped
    // through here.
    if (!contains(_liveEffects, audioID)) return;
    AudioEngine::stop(audioID);
    eraseValue(_liveEffects, audioID);
    _effectEnds.erase(audioID);
    _effectProfiles.erase(audioID);
}

void BQGameSoundEngine::stopAllSounds()
{
    for (int id : _liveEffects) AudioEngine::stop(id);
    _liveEffects.clear();
    _effectEnds.clear();
    _effectProfiles.clear();
}

void BQGameSoundEngine::pauseAllSounds()
{
    for (int id : _liveEffects) AudioEngine::pause(id);
    // A second pause keeps the first reading; overwriting it would lose the time already spent
    // paused.
    if (s_clockNow && _pausedAt < 0.0) _pausedAt = s_clockNow();
}

void BQGameSoundEngine::resumeAllSounds()
{
    for (int id : _liveEffects) AudioEngine::resume(id);
    // Paused effects did not play on: their ends move by the time the pause took.
    if (s_clockNow && _pausedAt >= 0.0) {
        // Paused at 10 and resumed at 14, an effect due to end at 11.5 now ends at 15.5.
        const double paused = s_clockNow() - _pausedAt;
        for (auto& effect : _effectEnds) effect.second += paused;
    }
    _pausedAt = -1.0;
}

float BQGameSoundEngine::getSoundVolume(int audioID)
{
    return contains(_liveEffects, audioID) ? AudioEngine::getVolume(audioID) : 0.0f;
}

void BQGameSoundEngine::setSoundVolume(int audioID, float volume)
{
    if (contains(_liveEffects, audioID)) AudioEngine::setVolume(audioID, volume);
}

void BQGameSoundEngine::stopMusic()
{
    if (_musicID == AudioEngine::INVALID_AUDIO_ID) return;
    AudioEngine::stop(_musicID);
    AudioEngine::uncache(_musicFile);
    // With the id cleared, a late finish callback no longer matches the music and cannot start it
    // again.
    _musicID = AudioEngine::INVALID_AUDIO_ID;
    _storedMusicVolume = 0.0f;
    _currentMusicVolume = 0.0f;
    _musicName.clear();
}

// Fades call this every frame; while muted they must not make the music audible again.
void BQGameSoundEngine::setMusicVolume(float volume)
{
    // The stored volume is left alone, so toggling the mute off goes back to the volume the music
    // was started with, not to the last step of a fade.
    _currentMusicVolume = volume;
    if (!_musicMuted) AudioEngine::setVolume(_musicID, volume);
}

void BQGameSoundEngine::toggleEffectsMute()
{
    _effectsMuted = !_effectsMuted;
    // Muting stops the effects for good: loops do not come back when the mute is lifted and have
    // to be played again.
    if (_effectsMuted) stopAllSounds();
}

void BQGameSoundEngine::toggleMusicMute()
{
    _musicMuted = !_musicMuted;
    // With no music playing only the flag changes, and the next startMusic reads it.
    if (_musicID == AudioEngine::INVALID_AUDIO_ID) return;
    _currentMusicVolume = _musicMuted ? 0.0f : _storedMusicVolume;
    AudioEngine::setVolume(_musicID, _currentMusicVolume);
}

void BQGameSoundEngine::preloadSoundList(const std::string& file)
{
    for (const auto& listed : readList(file)) {
        const std::string& name = listed.first;
        // Lists may share names; one already preloaded is neither requested nor counted twice.
        if (std::find(_preloadedNames.begin(), _preloadedNames.end(), name) != _preloadedNames.end()) continue;
        const ValueMap* entry = soundEntry(name);
        if (entry == nullptr) {
            engine::log("ERROR: sound list %s names the unknown sound %s", file.c_str(), name.c_str());
            continue;
        }
        const std::string path = pathOf(*entry);
        if (path.empty()) continue;
        BQUtils::setCrashReportValue("game_load_assets", "sound: " + path);
        // Added before the request, so the name is already in the total if the callback comes at
        // once.
        _preloadedNames.push_back(name);
        if (!s_decodeAhead) {
            // Decoded when first played.
            ++_preloadedCount;
            continue;
        }
        std::shared_ptr<BQGameSoundEngine*> self = _self;
        // The result is ignored: a sound that fails to preload still counts as done, otherwise the
        // count would never reach the number of names.
        AudioEngine::preload(path, [self](bool) {
            if (*self != nullptr) (*self)->onPreloaded();
        });
    }
    // Without decoding ahead the audio engine is started all the same, here rather than in the step of the first
    // sound (its library and device took some milliseconds there).
    if (!s_decodeAhead && !_preloadedNames.empty()) AudioEngine::lazyInit();
    setPreloadRequested(true);
}

void BQGameSoundEngine::onPreloaded()
{
    ++_preloadedCount;
    // The flag is set after the loop over the list, so a first list whose count matches midway,
    // such as 1 of 1 while more names follow, is not taken for complete.
    if (isPreloadRequested() && _preloadedCount == static_cast<int>(_preloadedNames.size())) {
        AudioEngine::emptyBackendCall(0);
    }
}

void BQGameSoundEngine::unloadSoundList(const std::string& file)
{
    for (const auto& listed : readList(file)) {
        const ValueMap* entry = soundEntry(listed.first);
        if (entry == nullptr) continue;
        const std::string path = pathOf(*entry);
        if (path.empty()) continue;
        BQUtils::setCrashReportValue("game_unload_assets_single_sound", path);
        AudioEngine::uncache(path);
        // Removing the name lets a later preloadSoundList request the sound again instead of
        // skipping it.
        _preloadedNames.erase(std::remove(_preloadedNames.begin(), _preloadedNames.end(), listed.first),
                              _preloadedNames.end());
    }
    _preloadedCount = 0;
    setPreloadRequested(false);
}
