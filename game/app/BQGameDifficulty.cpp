/*
 * Holds the difficulty in play as a number and turns it into a name, and into a health factor that
 * multiplies the local settings' factor by an optional remote one. The number can be set
 * unchecked, so the readers that index a table test its range first and fall back to NORMAL. The
 * unlock of the impossible difficulty is worked out on demand from campaign progress and then
 * remembered in the saved state.
 */
#include "game/app/BQGameDifficulty.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/app/BQGameSettings.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"

using engine::Value;
using engine::ValueMap;

namespace {

BQGameDifficulty* s_instance = nullptr;

// Indexed by the Difficulty values, so the order must match the enum; the same texts are the keys
// of the remote multipliers.
const char* const kNames[] = {"EASY", "NORMAL", "HARD", "IMPOSSIBLE"};
// A remote factor outside this would spawn enemies dead, or beyond any tower's reach.
constexpr float kMinRemoteFactor = 0.01f;
constexpr float kMaxRemoteFactor = 100.0f;

bool isDifficulty(int difficulty)
{
    return difficulty >= BQGameDifficulty::kEasy && difficulty <= BQGameDifficulty::kImpossible;
}

} // namespace

BQGameDifficulty* BQGameDifficulty::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameDifficulty();
    return s_instance;
}

// A later getInstance builds a new object from the settings, with the difficulty at NORMAL until
// it is set or loaded again.
void BQGameDifficulty::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameDifficulty::BQGameDifficulty()
{
    _levels = BQUtils::getMetagameSettings("difficulty").asValueVector();
}

std::string BQGameDifficulty::getDifficultyName() const
{
    return kNames[isDifficulty(_difficulty) ? _difficulty : kNormal];
}

int BQGameDifficulty::difficultyFromName(const std::string& name)
{
    for (int difficulty = kEasy; difficulty <= kImpossible; ++difficulty) {
        if (name == kNames[difficulty]) return difficulty;
    }
    return kNormal;
}

float BQGameDifficulty::getHealthModifier() const
{
    float factor = 1.0f;
    const std::string name = getDifficultyName();
    // Kept in a local because remoteFactor refers into this map until the checks are done.
    const ValueMap remote = BQGameRemoteConfig::getInstance()->getDifficultyMultipliers();
    const Value& remoteFactor = BQUtils::getValue(remote, name.c_str());
    if (remoteFactor.getType() != Value::Type::NONE) {
        const float value = remoteFactor.asFloat();
        // NaN, zero, negative, tiny and huge factors are all refused.
        if (value >= kMinRemoteFactor && value <= kMaxRemoteFactor) {
            factor = value;
        } else {
            engine::log("ERROR: BQGameDifficulty: remote difficulty_multiplier %s = %s ignored", name.c_str(),
                        remoteFactor.asString().c_str());
        }
    }
    // The settings list is read by position, entry 0 for EASY. A remote factor of 1.5 and a
    // "health_modifier" of 2 give 3; with no entry for the difficulty the remote factor alone is
    // returned.
    const std::size_t index = static_cast<std::size_t>(isDifficulty(_difficulty) ? _difficulty : kNormal);
    if (index >= _levels.size()) {
        engine::log("ERROR: BQGameDifficulty: no \"difficulty\" settings for %s", name.c_str());
        return factor;
    }
    return factor * BQUtils::getValue(_levels[index].asValueMap(), "health_modifier").asFloat();
}

void BQGameDifficulty::checkImpossibleUnlock()
{
    if (_impossibleEnabled) return;
    const int level = BQGameSettings::getInstance()->getImpossibleUnblockLevel();
    if (!BQGameCampaign::getInstance()->isLevelCompleted(level)) return;
    _impossibleEnabled = true;
    BQGameSave::getInstance()->setSaveRequested(true);
}

// Not a plain read: while locked it checks the campaign, so the call that finds the level
// completed also unlocks and requests a save.
bool BQGameDifficulty::isImpossibleEnabled()
{
    if (!_impossibleEnabled) checkImpossibleUnlock();
    return _impossibleEnabled;
}

ValueMap BQGameDifficulty::getSaveData() const
{
    return ValueMap{{"difficulty", Value(_difficulty)},
                    {"show_difficulty_settings", Value(_showDifficultySettings)},
                    {"impossible_difficulty_enabled", Value(_impossibleEnabled)}};
}

void BQGameDifficulty::loadSaveData(const ValueMap& data)
{
    _difficulty = BQUtils::getValue(data, "difficulty").asInt();
    _showDifficultySettings = BQUtils::getValue(data, "show_difficulty_settings").asBool();
    _impossibleEnabled = BQUtils::getValue(data, "impossible_difficulty_enabled").asBool();
    if (!isDifficulty(_difficulty)) _difficulty = kNormal;
}

void BQGameDifficulty::resetSaveData()
{
    _difficulty = kNormal;
    _showDifficultySettings = true;
}
