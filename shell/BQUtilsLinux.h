// BQUtilsLinux: the platform's side of the game's bridge on Linux. There is no crash reporter, messaging,
// analytics or link service or store here, so every call is recorded (in memory and as a log line) for tests
// and players to see; URLs open in the browser only when the shell runs in a window. The crash reporter's
// keys, set hundreds of times a level, go to their own record instead of the log: the file "crash_keys.txt"
// in the writable folder, one "key = value" line per set, started afresh by each bridge.
#pragma once

#include "game/progress/BQPlatformBridge.h"

#include <map>
#include <string>
#include <vector>

class BQUtilsLinux : public BQPlatformBridge {
public:
    // What recordError hands the crash reporter.
    struct ErrorRecord {
        std::string domain;
        int code = 0;
        std::string description;
        std::string failureReason;
        std::string recoverySuggestion;
    };

    // URLs reach the browser only when openURLs is true (a window run; never headless or in tests).
    explicit BQUtilsLinux(bool openURLs = false);
    ~BQUtilsLinux() override;
    BQUtilsLinux(const BQUtilsLinux&) = delete;
    BQUtilsLinux& operator=(const BQUtilsLinux&) = delete;

    // $BQ_DEVICE_NAME, else "Linux".
    std::string getDeviceModel() override;
    void recordError(const std::string& message, int code) override;
    void setCrashReportValue(const std::string& key, const std::string& value) override;
    void enableCrashCollection() override;
    void requestStoreReview() override;
    void openStorePage() override;
    void openURL(const std::string& url) override;
    // Recorded, then the director ends.
    void quitGame() override;
    bool isQuitRequested() const { return _quitRequested; }
    // From sysconf: physical pages times the page size.
    std::uint64_t getPhysicalMemory() override;
    void initMessaging() override;
    void requestMessagingPermission() override;
    std::string deleteInstallation() override;

    // The outside services the application starts when it launches: the services' app object made from the
    // application's own options, analytics and dynamic links on it (no link listener), and analytics user
    // properties.
    void createServicesApp();
    void initAnalytics();
    void initDynamicLinks();
    void setAnalyticsUserProperty(const std::string& name, const std::string& value);

    // Makes the next installation deletions fail (or succeed again).
    void setInstallationDeletionFails(bool fails) { _deletionFails = fails; }

    // The calls, in order, as the text of their log lines: the last kKeptCalls at least, so that a long run
    // (level after level) does not grow its record without end.
    static constexpr size_t kKeptCalls = 1024;
    const std::vector<std::string>& getCalls() const { return _calls; }
    const std::map<std::string, std::string>& getCrashValues() const { return _crashValues; }
    const std::map<std::string, std::string>& getUserProperties() const { return _userProperties; }
    const std::vector<ErrorRecord>& getErrors() const { return _errors; }
    bool isCrashCollectionEnabled() const { return _crashCollection; }

private:
    // Into the bounded record of calls; record also logs it.
    void keep(const std::string& call);
    void record(const std::string& call);
    void appendCrashKey(const std::string& line);
    void closeCrashKeys();

    bool _openURLs;
    bool _deletionFails = false;
    bool _crashCollection = false;
    bool _quitRequested = false;
    bool _crashKeysStarted = false;
    // The crash-key file, open from the first key on; reopened (appending) when the writable folder changes.
    int _crashKeysFd = -1;
    std::string _crashKeysPath;
    std::vector<std::string> _calls;
    std::map<std::string, std::string> _crashValues;
    std::map<std::string, std::string> _userProperties;
    // Every error in a run is kept: a run has few.
    std::vector<ErrorRecord> _errors;
};
