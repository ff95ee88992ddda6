// BQUIMapAlert: the yes-or-close question of the map and the title: a panel with a header, one translated text,
// an OK button and a close button, each running its own callback, over a transparent modal cover.
#pragma once

#include "engine/scene/Sprite.h"

#include <functional>
#include <string>

namespace engine {
namespace ui {
class Button;
class Scale9Sprite;
}
}
class SWCoverLayer;

class BQUIMapAlert : public engine::Sprite {
public:
    // The close callback may be empty. Null when the alert cannot be made.
    static BQUIMapAlert* create(const std::string& textKey, const std::function<void()>& okCallback,
                                const std::function<void()>& closeCallback);

    virtual bool init(const std::string& textKey, const std::function<void()>& okCallback,
                      const std::function<void()>& closeCallback);
    // The closing animation, then the alert removes itself; from then on its buttons ignore touches.
    void close();
    bool isClosing() const { return _closing; }

    engine::ui::Scale9Sprite* getPanel() const { return _panel; }
    engine::ui::Button* getOkButton() const { return _okButton; }
    engine::ui::Button* getCloseButton() const { return _closeButton; }
    SWCoverLayer* getCover() const { return _cover; }

    // The drop-in of a small dialog's panel and its leaving, shared with the support dialog.
    static void dropIn(engine::Node* panel);
    static void leave(engine::Node* panel, engine::Node* dialog);

protected:
    BQUIMapAlert() = default;

private:
    using engine::Sprite::init;
    void playIntro();
    void onButton(const std::function<void()>& callback);

    engine::ui::Scale9Sprite* _panel = nullptr;
    engine::ui::Button* _okButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    SWCoverLayer* _cover = nullptr;
    std::function<void()> _okCallback;
    std::function<void()> _closeCallback;
    bool _closing = false;
};
