#include "game/progress/BQGameSave.h"

#include "engine/foundation/Log.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"

namespace {

BQGameSave* s_instance = nullptr;

constexpr const char* kGlobalConfigurationName = "globalConfiguration";

} // namespace

BQGameSave* BQGameSave::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameSave();
    return s_instance;
}

void BQGameSave::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameSave::BQGameSave()
{
    _globalConfiguration["profile"] = engine::Value(2);
}

void BQGameSave::save()
{
    if (!_saveRequested) return;
    _saveRequested = false;
    engine::log("BQGameSave: save requested; progress is kept in memory only");
}

void BQGameSave::setLanguage(int language)
{
    if (language == _language) return;
    _language = language;
    BQLocalization::clearStrings();
}

engine::Value BQGameSave::getGlobalConfigurationValue(const std::string& key) const
{
    const auto it = _globalConfiguration.find(key);
    return it == _globalConfiguration.end() ? engine::Value() : it->second;
}

void BQGameSave::setGlobalConfigurationValue(const std::string& key, const engine::Value& value)
{
    _globalConfiguration[key] = value;
    // A failed write keeps the previous file, and the map in memory stays right.
    (void)BQUtils::writeValueMapToWritablePath(kGlobalConfigurationName, _globalConfiguration);
}

int BQGameSave::getProfile() const
{
    return getGlobalConfigurationValue("profile").asInt();
}
