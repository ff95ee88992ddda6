// BQPlatformBridge: what the game asks of the platform (device model, crash reporter, messaging, store,
// browser, memory). The shell installs the platform's side; until then every call does nothing.
#pragma once

#include <cstdint>
#include <string>

class BQPlatformBridge {
public:
    virtual ~BQPlatformBridge() = default;

    // The installed bridge, or a silent one answering neutral values.
    static BQPlatformBridge* getInstance();
    // Installs the platform's side (not owned); null puts the silent one back.
    static void setInstance(BQPlatformBridge* bridge);

    // The device model ("iPhone…", "iPad…" on the phones the layout knows).
    virtual std::string getDeviceModel() { return ""; }
    // A non-fatal error for the crash reporter.
    virtual void recordError(const std::string& /*message*/, int /*code*/) {}
    // A custom key of the crash reporter.
    virtual void setCrashReportValue(const std::string& /*key*/, const std::string& /*value*/) {}
    virtual void enableCrashCollection() {}
    // The operating system is older than version 10.3.
    virtual bool isSystemBefore10_3() { return false; }
    virtual void requestStoreReview() {}
    virtual void openStorePage() {}
    virtual void openURL(const std::string& /*url*/) {}
    // Ends the application (the director ends on its next main-loop turn).
    virtual void quitGame() {}
    // Physical memory in bytes.
    virtual std::uint64_t getPhysicalMemory() { return 0; }
    // Starts push messaging with a listener that ignores everything.
    virtual void initMessaging() {}
    // Asks for the notification permission; the answer is not used.
    virtual void requestMessagingPermission() {}
    // Deletes the app installation and its messaging token: "" on success, else the error's message.
    virtual std::string deleteInstallation() { return ""; }
};
