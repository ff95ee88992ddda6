// engine::Application: the one object through which the engine starts running, paces its frames and asks
// the platform for the language, the device kind and the version.
#pragma once

#include "engine/foundation/StringUtils.h"

#include <string>

namespace engine {

// What every application object answers; the game's application derives from Application.
class ApplicationProtocol {
public:
    // The device kinds getTargetPlatform answers.
    enum class Platform : int {
        PHONE = 4,
        PAD = 5,
    };

    // Destroys the script-engine manager, then the autorelease pool manager.
    virtual ~ApplicationProtocol();

    // Sets up the game; false means no frame ever runs.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds per frame, handed to the frame driver.
    virtual void setAnimationInterval(float interval) = 0;
    // The reason code is ignored.
    virtual void setAnimationInterval(float interval, int reason) = 0;
    // Where the game chooses its GL context attributes; nothing by default.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // At most two characters of the first preferred language; the next call overwrites the buffer.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    // Asks the platform to open the URL; false when it is refused or cannot be opened.
    virtual bool openURL(const std::string& url) = 0;
};

class Application : public ApplicationProtocol {
public:
    // The application object; null before the game's one exists.
    static Application* getInstance();

    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Launches the game and, when that succeeds, runs the frame loop until it ends; returns 0 either way.
    int run();

    void setAnimationInterval(float interval) override;
    void setAnimationInterval(float interval, int reason) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    bool openURL(const std::string& url) override;
    // Reported after the screen changed size, in pixels; nothing here.
    virtual void applicationScreenSizeChanged(int /*width*/, int /*height*/) {}

private:
    static Application* s_instance;
};

} // namespace engine
