#include "game/progress/BQBridgeAds.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQAdsPlatform.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/UserAgeConsent.h"

#include <utility>

namespace {

BQBridgeAds* s_instance = nullptr;

constexpr const char* kMetadata = "bridge_metadata.plist";

} // namespace

BQBridgeAds* BQBridgeAds::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQBridgeAds();
    return s_instance;
}

void BQBridgeAds::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQBridgeAds::BQBridgeAds() : _platformAds(BQAdsPlatform::getInstance())
{
    // Set before the start, so a minor's client is child-directed from its first request; a later change of
    // the consent answer does not change it.
    if (UserAgeConsent::getInstance()->isUnderConsentAge()) _platformAds->setMetaData("is_child_directed", "YES");
    const engine::ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    _platformAds->start(BQUtils::getValue(metadata, "ads_app_key").asString());
    _platformAds->validateIntegration();
    _platformAds->setListener(this);
}

BQBridgeAds::~BQBridgeAds()
{
    // A side uninstalled meanwhile may be gone.
    if (BQAdsPlatform::getInstance() == _platformAds) _platformAds->setListener(nullptr);
}

bool BQBridgeAds::isRewardedVideoAvailable()
{
    return _platformAds->hasRewardedVideo() && !BQGameRemoteConfig::getInstance()->isAdsTurnedOff();
}

void BQBridgeAds::showRewardedVideo(const std::string& placement, std::function<void()> reward)
{
    _rewardCallback = std::move(reward);
    _platformAds->showRewardedVideo(placement);
}

void BQBridgeAds::onRewardedVideoRewarded()
{
    // One video pays once: a repeated notice finds nothing to run.
    std::function<void()> reward = std::move(_rewardCallback);
    _rewardCallback = nullptr;
    if (reward) reward();
}

void BQBridgeAds::onRewardedVideoAvailabilityChanged(bool available)
{
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    std::string data = std::to_string(available ? 1 : 0);
    scene->getEventDispatcher()->dispatchCustomEvent(kAvailabilityEvent, data.data());
}
