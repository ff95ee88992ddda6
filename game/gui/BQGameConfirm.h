// BQGameConfirm: the yes/no question dropped in at the centre of the screen over a dimming cover; each answer
// runs its caller's action on the owner and closes the dialog.
#pragma once

#include "game/gameplay/BQGameObject.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine {
class ActionInterval;
namespace ui {
class Button;
class Scale9Sprite;
}
}
class SWCoverLayer;

class BQGameConfirm : public BQGameObject {
public:
    using Action = std::function<void()>;

    // The caller adds the dialog to a layer; an empty action only closes it. Null when it cannot be built.
    static BQGameConfirm* create(engine::Node* owner, const std::string& textKey, float fontSize, const Action& onYes,
                                 const Action& onNo, const std::string& yesTitleKey, const std::string& noTitleKey);
    ~BQGameConfirm() override;

    // The panel slides up, fades out and the dialog leaves its parent.
    void close();

    engine::ui::Button* getYesButton() const { return _yesButton; }
    engine::ui::Button* getNoButton() const { return _noButton; }
    engine::ui::Scale9Sprite* getPanel() const { return _panel; }
    // True once a button was released: the dialog answers once.
    bool isAnswered() const { return _answered; }

    // The panel's entrance from 50 points above its rest at (0, 0), fading in; shared with the pause menu.
    static engine::ActionInterval* dropIn();
    // The panel's exit, sliding up and fading out, after which the leaving node (the panel's parent) goes.
    static engine::ActionInterval* liftOut(engine::Node* leaving);

    // Time from creation until the panel rests, and from close until the dialog is gone.
    static constexpr float kIntroTime = 0.0833f + 0.115f + 0.0333f;
    static constexpr float kCloseTime = 0.016f + 0.0833f;

protected:
    BQGameConfirm() = default;
    bool init(engine::Node* owner, const std::string& textKey, float fontSize, const Action& onYes,
              const Action& onNo, const std::string& yesTitleKey, const std::string& noTitleKey);

private:
    void playIntroAnimation();
    void onYesTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onNoTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onTouched(engine::ui::Button* button, const Action& action, engine::ui::Widget::TouchEventType type);

    engine::ui::Button* _yesButton = nullptr;
    engine::ui::Button* _noButton = nullptr;
    float _baseScale = 1.0f;
    engine::ui::Scale9Sprite* _panel = nullptr;
    // Retained while the dialog lives, so that a queued answer never runs on a freed owner.
    engine::Node* _owner = nullptr;
    Action _onYes;
    Action _onNo;
    SWCoverLayer* _cover = nullptr;
    bool _answered = false;
};
