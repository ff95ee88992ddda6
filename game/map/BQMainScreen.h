// BQMainScreen: the title scene the game starts on: it reads the save, loads its own asset groups, plays the
// maker's logo and then shows the main menu (under the birth-date dialog while the answer is missing), whose
// start button takes the player to the first level on a fresh campaign, else to the map.
#pragma once

#include "game/app/BQScene.h"

#include <functional>

namespace engine {
class Sprite;
}
class BQLoadingLayer;
class BQMainMenuLayer;
class BQUIMapAlert;

class BQMainScreen : public BQScene {
public:
    // Null when the scene cannot be made.
    static BQMainScreen* create();
    // The game's first scene: the same, but its sign-in and the save's read (which its first frame does not need)
    // come in the first update after that frame, and then saveRead runs.
    static BQMainScreen* createReadingTheSaveAfterFirstFrame(std::function<void()> saveRead);
    // The logo is revealed, shown and covered again; the menu comes at the end.
    static constexpr float kSplashRevealTime = 0.5f;
    static constexpr float kSplashHoldTime = 4.4f;
    static constexpr float kSplashCoverTime = 0.7f;
    static constexpr float kSplashSoundDelay = 0.15f;
    static constexpr float kSplashTime = kSplashRevealTime + kSplashHoldTime + kSplashCoverTime;

    // Closes the door towards level 0 (first play) while its status is 1, else towards the map.
    void startGame();
    // Unless one is shown; Start stays disabled (from when the menu comes, during the logo): the player can only
    // follow the alert to the store.
    void addVersionAlert() override;
    // Coming back to the title starts no cloud load.
    void onEnterForeground() override {}

    bool isMenuOpen() const { return _menuOpen; }
    void setMenuOpen(bool open) { _menuOpen = open; }
    // The open quit question, which the back key closes.
    BQUIMapAlert* getCurrentAlert() const { return _currentAlert; }
    void setCurrentAlert(BQUIMapAlert* alert) { _currentAlert = alert; }
    // Null until the logo has played.
    BQMainMenuLayer* getMenu() const { return _menu; }
    engine::Sprite* getSplashNode() const { return _splashNode; }
    BQLoadingLayer* getLoadingLayer() const { return _loadingLayer; }
    // The back key: closes the open quit question or else the news panel; with neither, asks whether to quit.
    void onBackKey();

protected:
    BQMainScreen() = default;
    bool init() override;

private:
    // The quiet sign-in, then the save's read.
    void signInAndReadSave();
    void loadAssets();
    // The menu's group, whose pictures decode behind the logo; loaded once, after the first frame or when the
    // menu comes, whichever is first.
    void loadMainMenuAssets();
    void playSplash();
    void onSplashFinished();
    // A known birth year of a minor, or accepted privacy terms: the menu with its buttons; else the age dialog.
    void showMenuOrPrivacyAlert();

    engine::Sprite* _splashNode = nullptr;
    BQLoadingLayer* _loadingLayer = nullptr;
    BQMainMenuLayer* _menu = nullptr;
    BQUIMapAlert* _currentAlert = nullptr;
    bool _versionAlertPending = false;
    bool _mainMenuLoaded = false;
    bool _menuOpen = false;
    bool _readSaveAfterFirstFrame = false;
    std::function<void()> _saveRead;
};
