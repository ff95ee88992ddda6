/*
 * Stands in for a rewarded-video client: the game's calls are noted and logged, and a client's
 * notices are produced on request. finishVideo and setAvailability are the two sources of notices,
 * and both hand them to later, which queues them on the director's scheduler. The listener is
 * looked up when the queued turn runs, so one set after the event but before that turn still gets
 * the notice.
 */
#include "shell/BQAdsLinux.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"

#include <cstdlib>
#include <utility>

namespace {

BQAdsLinux::Availability availabilityFromEnvironment()
{
    BQAdsLinux::Availability availability = BQAdsLinux::Availability::None;
    const char* text = std::getenv("BQ7_ADS");
    // Unset and empty both mean no video without an error. An unknown text leaves the default
    // standing, since parseAvailability writes its result only on a match.
    if (text != nullptr && *text != '\0' && !BQAdsLinux::parseAvailability(text, availability)) {
        engine::log("ERROR: Ads: unknown BQ7_ADS \"%s\"; no video", text);
    }
    return availability;
}

} // namespace

BQAdsLinux::BQAdsLinux() : BQAdsLinux(availabilityFromEnvironment()) {}

BQAdsLinux::BQAdsLinux(Availability availability) : _availability(availability) {}

BQAdsLinux::~BQAdsLinux()
{
    *_alive = false;
}

bool BQAdsLinux::parseAvailability(const std::string& text, Availability& availability)
{
    const std::pair<const char*, Availability> kNames[] = {
        {"ready", Availability::Ready}, {"capped", Availability::Capped}, {"none", Availability::None}};
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            availability = value;
            return true;
        }
    }
    return false;
}

void BQAdsLinux::record(const std::string& call)
{
    _calls.push_back(call);
    engine::log("Ads: %s", call.c_str());
}

void BQAdsLinux::setMetaData(const std::string& key, const std::string& value)
{
    _metaData[key] = value;
    if (!_started && key == "is_child_directed" && value == "YES") _childDirectedAtStart = true;
    record("meta-data " + key + " = " + value);
}

void BQAdsLinux::start(const std::string& appKey)
{
    _appKey = appKey;
    _started = true;
    record("started");
}

void BQAdsLinux::validateIntegration()
{
    record("integration checked");
}

void BQAdsLinux::setListener(stonewick::BQBridgeMobileAdsCallback* listener)
{
    _listener = listener;
}

bool BQAdsLinux::hasRewardedVideo()
{
    return _availability == Availability::Ready;
}

void BQAdsLinux::showRewardedVideo(const std::string& placement)
{
    // Kept bare here and prefixed in the call record: placement "shop" gives "shop" in getShows
    // and "show shop" in getCalls.
    _shows.push_back(placement);
    record("show " + placement);
}

void BQAdsLinux::later(std::function<void(stonewick::BQBridgeMobileAdsCallback*)> notice)
{
    const std::weak_ptr<bool> alive = _alive;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this, alive, notice] {
        // The destructor releases the only shared owner, so the weak pointer expires. It is tested
        // first because reading _listener already needs a living object.
        if (alive.expired() || _listener == nullptr) return;
        notice(_listener);
    });
}

void BQAdsLinux::finishVideo(bool rewarded)
{
    record(rewarded ? "video rewarded" : "video closed");
    if (rewarded) later([](stonewick::BQBridgeMobileAdsCallback* listener) { listener->onRewardedVideoRewarded(); });
}

void BQAdsLinux::setAvailability(Availability availability)
{
    _availability = availability;
    // Captured by value: two changes before the next turn give two notices, each with its own
    // state.
    const bool available = hasRewardedVideo();
    record(std::string("availability ") + (available ? "1" : "0"));
    later([available](stonewick::BQBridgeMobileAdsCallback* listener) {
        listener->onRewardedVideoAvailabilityChanged(available);
    });
}
