// BQGameMenuPause: the in-game pause menu: while it is open the level, its interface and its sound effects are
// paused and the music is faded out; it leaves the level or restarts it after a confirmation, and switches
// the music and the sound effects on and off.
#pragma once

#include "engine/ui/Widget.h"
#include "game/gameplay/BQGameObject.h"

namespace engine {
namespace ui {
class Button;
class Scale9Sprite;
}
}
class BQGameConfirm;
class SWCoverLayer;

class BQGameMenuPause : public BQGameObject {
public:
    static BQGameMenuPause* create();
    ~BQGameMenuPause() override;

    // Registers with the running level, builds the panel, pauses the level, deselects everything, writes a
    // pending save, fades the music out and pauses the effects.
    bool initEmpty() override;
    // Resumes the level and its effects, unregisters, takes an open confirmation away with it, fades the
    // music back and leaves once the fade is over; a second call does nothing.
    void close();
    // Taps on exit, restart and close are ignored while busy; clearing it lets go of the answered dialog.
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // A new scene of the same level, entered without the door.
    void restartLevel();

    // The answers of the confirmation: the door towards the map; the level again.
    void onExitConfirmed();
    void onRestartConfirmed();

    engine::ui::Button* getExitButton() const { return _exitButton; }
    engine::ui::Button* getRestartButton() const { return _restartButton; }
    engine::ui::Button* getCloseButton() const { return _closeButton; }
    engine::ui::Button* getMusicButton() const { return _musicButton; }
    engine::ui::Button* getSoundButton() const { return _soundButton; }
    engine::ui::Scale9Sprite* getPanel() const { return _panel; }
    float getPanelScale() const { return _panelScale; }
    // The confirmation shown over the menu, or null.
    BQGameConfirm* getConfirm() const { return _confirm; }

    // How long a closing menu stays: the music fade back ends before it goes.
    static constexpr float kClosingTime = 0.0993f;

    void onExit() override;

private:
    void buildPanel();
    void show();
    void onExitButton(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onRestartButton(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onCloseButton(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onMusicButton(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onSoundButton(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // The scale feedback of a touch that begins or moves; true for a release.
    static bool isRelease(engine::ui::Button* button, engine::ui::Widget::TouchEventType type);
    void askConfirmation(const char* questionKey, void (BQGameMenuPause::*onYes)());
    void forgetConfirm(bool removeIt);

    engine::ui::Button* _exitButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    engine::ui::Button* _restartButton = nullptr;
    engine::ui::Button* _musicButton = nullptr;
    engine::ui::Button* _soundButton = nullptr;
    float _panelScale = 1.0f;
    engine::ui::Scale9Sprite* _panel = nullptr;
    SWCoverLayer* _cover = nullptr;
    bool _busy = false;
    float _savedMusicVolume = 0.0f;
    bool _closing = false;
    // Retained while shown: the dialog holds this menu as its owner, so the menu lets go once it is answered
    // or the menu closes, which takes the dialog away.
    BQGameConfirm* _confirm = nullptr;
};
