// engine::ApplicationLinux: the Linux layer's settings behind engine::Application: the device kind it
// reports, how URLs reach the desktop, and the allocator tuning applied at start.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class ApplicationLinux {
public:
    enum class DeviceIdiom {
        PHONE,
        PAD,
    };
    // Starts a program from an argument list, without a shell; false when it could not be started.
    using Spawner = std::function<bool(const std::vector<std::string>& args)>;

    // Pad by default: the default window is 4:3.
    static void setDeviceIdiom(DeviceIdiom idiom);
    static DeviceIdiom getDeviceIdiom();

    // Replaces the spawner that opens URLs (tests); null restores the real one.
    static void setSpawner(Spawner spawner);
    // Runs the current spawner.
    static bool spawn(const std::vector<std::string>& args);

    // What the application controller does when the window is hidden or minimised: the audio session hears the
    // application resign, then the application enters the background.
    static void applicationDidHide();
    // When the window shows again: the application enters the foreground, then the audio session hears it
    // become active.
    static void applicationDidShow();
    // When the main loop has ended for good.
    static void applicationWillTerminate();

    // Large mmap and trim thresholds, so the per-frame allocations of software GL are not handed back
    // to the system and faulted in again every frame.
    static void applyMallocThresholds();
};

} // namespace engine
