// BQAdsLinux: the platform's side of the rewarded-video bridge on Linux. There is no advertising client here:
// availability comes from $BQ7_ADS ("ready", "capped" or "none"; none when unset), every call is recorded (in
// memory and as a log line) and a shown video ends, rewarded or closed, when the caller says so, on a later
// main-thread turn, as a client's notice would arrive.
#pragma once

#include "game/progress/BQAdsPlatform.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BQAdsLinux : public BQAdsPlatform {
public:
    // A video ready; one ready but the default placement capped; no video.
    enum class Availability { Ready, Capped, None };

    // From $BQ7_ADS.
    BQAdsLinux();
    explicit BQAdsLinux(Availability availability);
    ~BQAdsLinux() override;

    // "ready", "capped", "none"; false for another text.
    static bool parseAvailability(const std::string& text, Availability& availability);

    void setMetaData(const std::string& key, const std::string& value) override;
    // The key is kept, never logged.
    void start(const std::string& appKey) override;
    void validateIntegration() override;
    void setListener(stonewick::BQBridgeMobileAdsCallback* listener) override;
    bool hasRewardedVideo() override;
    void showRewardedVideo(const std::string& placement) override;

    // The video shown ends: with the reward notice, or closed without one; on the next main-thread turn.
    void finishVideo(bool rewarded);
    // The client's availability changes; its notice comes on the next main-thread turn.
    void setAvailability(Availability availability);

    bool isStarted() const { return _started; }
    const std::string& getAppKey() const { return _appKey; }
    // Meta-data as set, and whether it was set before the start.
    const std::map<std::string, std::string>& getMetaData() const { return _metaData; }
    bool isChildDirectedFromStart() const { return _childDirectedAtStart; }
    // The placements shown, in order.
    const std::vector<std::string>& getShows() const { return _shows; }
    // Every call, in order, as the text of its log line.
    const std::vector<std::string>& getCalls() const { return _calls; }

private:
    void record(const std::string& call);
    // Runs the notice on a later main-thread turn while this object and a listener are there.
    void later(std::function<void(stonewick::BQBridgeMobileAdsCallback*)> notice);

    Availability _availability;
    stonewick::BQBridgeMobileAdsCallback* _listener = nullptr;
    bool _started = false;
    bool _childDirectedAtStart = false;
    std::string _appKey;
    std::map<std::string, std::string> _metaData;
    std::vector<std::string> _shows;
    std::vector<std::string> _calls;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
