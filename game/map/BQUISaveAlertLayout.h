// BQUISaveAlertLayout: the layout the version and cloud-save popups share: a panel with a header, one text and
// an OK button over a modal cover, at the window's centre, with the same drop-in.
#pragma once

#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace engine {
class Node;
namespace ui {
class Button;
class Scale9Sprite;
}
}
class SWCoverLayer;

struct BQUISaveAlertLayout {
    engine::ui::Scale9Sprite* panel = nullptr;
    SWCoverLayer* cover = nullptr;
    engine::ui::Button* okButton = nullptr;

    // Builds it on the popup, the text of the key in a box of the width; OK runs the action after its press
    // bounce. False when the panel cannot be made.
    bool build(engine::Node* popup, const std::string& textKey, float textWidth, const std::function<void()>& onOk);
    // The panel drops in; the cover fades from nothing to 180 over 0.1 s.
    void playIntro();
    // The panel leaves and the popup removes itself; the cover fades out over 0.1 s.
    void close(engine::Node* popup);
};
