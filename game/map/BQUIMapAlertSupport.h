// BQUIMapAlertSupport: the contact dialog of the options: four buttons, one per kind of problem, each opening a
// pre-filled support mail with the device's data, and an OK button that closes it.
#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace engine {
namespace ui {
class Button;
class Scale9Sprite;
}
}
class SWCoverLayer;

class BQUIMapAlertSupport : public engine::Node {
public:
    // Null when the dialog cannot be made.
    static BQUIMapAlertSupport* create();

    bool init() override;
    // Builds the support mail link of the category and hands it to the platform; the dialog stays open.
    void sendSupportMail(const std::string& category);
    // The mail link of the category, as sendSupportMail opens it.
    static std::string buildSupportLink(const std::string& category);
    // The panel leaves and the cover fades; then the dialog removes itself.
    void close();

    engine::ui::Scale9Sprite* getPanel() const { return _panel; }
    engine::ui::Button* getOkButton() const { return _okButton; }
    // 0 bug, 1 content, 2 crash, 3 other.
    engine::ui::Button* getContactButton(int index) const { return _contactButtons[index]; }
    SWCoverLayer* getCover() const { return _cover; }

protected:
    BQUIMapAlertSupport() = default;

private:
    engine::ui::Button* createContactButton(const std::string& titleKey, const std::string& category, float y);
    void playIntro();

    engine::ui::Scale9Sprite* _panel = nullptr;
    engine::ui::Button* _okButton = nullptr;
    engine::ui::Button* _contactButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    SWCoverLayer* _cover = nullptr;
    bool _closing = false;
};
