/*
 * Stands between the game's requests and the platform. Achievement reports and list requests need
 * the signed-in flag, cloud calls need cloudUsable, and a call that fails its test is dropped
 * without an error. Sign-in and connection results come in through their own methods and go on to
 * the game as events on the main thread. A cloud copy passes from readCloudText through the JSON
 * parser to the merge in BQBridgeCloud.
 */
#include "game/progress/BQBridgeGameServicesMobile.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/HttpResponse.h"
#include "game/app/BQJson.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQGameServicesPlatform.h"

#include <set>

namespace {

BQBridgeGameServicesMobile* s_instance = nullptr;

void postOnMainThread(const char* event)
{
    // Copied into a string that the lambda owns, because it runs later, when the caller's pointer
    // may no longer be valid.
    const std::string name = event;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [name] { engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name); });
}

} // namespace

BQBridgeGameServicesMobile* BQBridgeGameServicesMobile::getInstance()
{
    if (s_instance == nullptr) {
        s_instance = new BQBridgeGameServicesMobile();
        // Comes after the pointer is set, so a call back into getInstance from here would find the
        // instance instead of creating a second one.
        BQGameServicesPlatform::getInstance()->initCloudStore();
    }
    return s_instance;
}

void BQBridgeGameServicesMobile::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQBridgeGameServicesMobile::BQBridgeGameServicesMobile() = default;

void BQBridgeGameServicesMobile::authenticate()
{
    BQGameServicesPlatform::getInstance()->authenticateLocalPlayer(false);
}

void BQBridgeGameServicesMobile::reportAchievement(const std::string& id)
{
    if (!_signedIn) return;
    BQGameServicesPlatform::getInstance()->reportAchievement(id, kCompletePercent);
}

void BQBridgeGameServicesMobile::loadAchievements()
{
    if (_signedIn) BQGameServicesPlatform::getInstance()->loadAchievements();
}

void BQBridgeGameServicesMobile::onAchievementLoaded(const std::string& id, bool completed)
{
    BQGameAchievements* achievements = BQGameAchievements::getInstance();
    if (!achievements->hasAchievement(id) || completed || !achievements->isEarned(id) || !_signedIn) return;
    BQGameServicesPlatform::getInstance()->reportAchievement(id, kCompletePercent);
}

void BQBridgeGameServicesMobile::onAchievementsLoaded(const std::vector<std::pair<std::string, bool>>& achievements)
{
    std::set<std::string> listed;
    for (const auto& [id, completed] : achievements) {
        // Completed or not, every listed id is noted, so the second pass cannot report it again.
        // With A completed and B not in the list, and A, B and C earned in the game, B is reported
        // here and C below.
        listed.insert(id);
        onAchievementLoaded(id, completed);
    }
    if (!_signedIn) return;
    // The platform lists only what it was told of: what was earned while signed out is missing altogether.
    const engine::ValueMap saved = BQGameAchievements::getInstance()->getSaveData();
    // The save data may hold achievements not yet earned; onAchievementLoaded filters those out.
    for (const auto& entry : saved) {
        if (listed.count(entry.first) == 0) onAchievementLoaded(entry.first, false);
    }
}

void BQBridgeGameServicesMobile::showGameServicesView(const std::function<void()>& showWaiting)
{
    if (_signedIn) {
        BQGameServicesPlatform::getInstance()->showAchievementsView();
        return;
    }
    if (_signInWithViewRequested) return;
    // Not cleared anywhere in this class, so a failed or cancelled attempt also uses up the one
    // request.
    _signInWithViewRequested = true;
    if (showWaiting) showWaiting();
    BQGameServicesPlatform::getInstance()->authenticateLocalPlayer(true);
}

void BQBridgeGameServicesMobile::setIsGameCenterAuthenticated(bool signedIn)
{
    // Stored before the event is posted, so that listeners asking for the state see the new value.
    _signedIn = signedIn;
    postOnMainThread("on_gamecenter_authenticated");
}

void BQBridgeGameServicesMobile::requestConnectionCallback(engine::network::HttpClient* /*client*/,
                                                           engine::network::HttpResponse* response)
{
    // An error page from the probe is no connection either.
    const long code = response != nullptr ? response->getResponseCode() : 0;
    // Success needs both the flag and a 2xx code: 204 passes, while 404 or a null response, read
    // as code 0, posts the event.
    if (response != nullptr && response->isSucceed() && code >= 200 && code <= 299) return;
    postOnMainThread("on_conection_callback_disable");
}

bool BQBridgeGameServicesMobile::isCloudAvailable() const
{
    return BQGameServicesPlatform::getInstance()->isCloudAvailable();
}

bool BQBridgeGameServicesMobile::cloudUsable() const
{
    return isCloudAvailable() && BQGameSave::getInstance()->isCloudSaveEnabled();
}

void BQBridgeGameServicesMobile::saveToCloud(const std::string& text)
{
    if (!cloudUsable()) return;
    BQUtils::setCrashReportValue("game_save_cloud", "init");
    BQGameServicesPlatform::getInstance()->setCloudString(kCloudKey, text);
    BQUtils::setCrashReportValue("game_save_cloud", "finish");
}

std::string BQBridgeGameServicesMobile::readCloudText() const
{
    if (!cloudUsable()) return "";
    return BQGameServicesPlatform::getInstance()->getCloudString(kCloudKey);
}

void BQBridgeGameServicesMobile::loadFromCloud()
{
    // Leaving here keeps the synced flag as it is. Handing on an empty map would make
    // mergeCloudSave set it although no copy had been read.
    if (!cloudUsable()) return;
    const engine::ValueMap remote = BQJson::parseValueMap(readCloudText());
    BQBridgeCloud::getInstance()->mergeCloudSave(remote);
}

void BQBridgeGameServicesMobile::synchronizeCloud()
{
    if (cloudUsable()) BQGameServicesPlatform::getInstance()->synchronizeCloud();
}
