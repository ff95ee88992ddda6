// BQMainMenuPrivacyAlert: the title's modal dialog that asks the player's month and year of birth before the
// main menu shows its buttons; a valid date is stored, classifies the player as a minor or an adult for the
// privacy policy, is saved, and closes the dialog. Its two other buttons open the privacy policy and the terms.
#pragma once

#include "engine/scene/Sprite.h"

#include <string>

class BQListView;
class BQMainMenuLayer;
class SWCoverLayer;
namespace engine {
namespace ui {
class Button;
}
}

class BQMainMenuPrivacyAlert : public engine::Sprite {
public:
    // Null when the dialog cannot be made; the caller adds it at z 5 and gives it the menu.
    static BQMainMenuPrivacyAlert* create();
    bool init() override;

    void setMainMenuLayer(BQMainMenuLayer* menu) { _mainMenuLayer = menu; }
    // The drop-out; at its end the menu shows its buttons and the dialog removes itself.
    void hide();

    void onMonthButton() { toggle(_monthList); }
    void onYearButton() { toggle(_yearList); }
    // The item's title becomes the button's; its list closes.
    void onMonthItem(engine::ui::Button* item);
    void onYearItem(engine::ui::Button* item);
    // A date in the future or in the current month of this year shakes the two buttons; any other is taken.
    void onConfirm();

    engine::Sprite* getContainer() const { return _container; }
    SWCoverLayer* getCover() const { return _cover; }
    engine::ui::Button* getConfirmButton() const { return _confirmButton; }
    engine::ui::Button* getPrivacyButton() const { return _privacyButton; }
    engine::ui::Button* getTermsButton() const { return _termsButton; }
    engine::ui::Button* getMonthButton() const { return _monthButton; }
    engine::ui::Button* getYearButton() const { return _yearButton; }
    BQListView* getMonthList() const { return _monthList; }
    BQListView* getYearList() const { return _yearList; }
    bool isClosing() const { return _closing; }

    // Two digits, "01" to "12".
    static std::string monthText(int month);

protected:
    BQMainMenuPrivacyAlert() = default;

private:
    void buildTexts(float width);
    void buildDateButtons(float width, int month, int year);
    BQListView* buildList(engine::ui::Button* owner, const std::string& frame, int first, int count, int step,
                          bool twoDigits, bool months);
    void buildLinks(float width);
    void shake();
    static void toggle(BQListView* list);
    void playIntro();

    BQMainMenuLayer* _mainMenuLayer = nullptr;
    engine::Sprite* _container = nullptr;
    SWCoverLayer* _cover = nullptr;
    engine::ui::Button* _confirmButton = nullptr;
    engine::ui::Button* _privacyButton = nullptr;
    engine::ui::Button* _termsButton = nullptr;
    engine::ui::Button* _monthButton = nullptr;
    engine::ui::Button* _yearButton = nullptr;
    BQListView* _monthList = nullptr;
    BQListView* _yearList = nullptr;
    bool _closing = false;
};
