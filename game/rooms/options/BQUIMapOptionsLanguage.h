// BQUIMapOptionsLanguage: the options' language dialog: ten language buttons in two columns with a marker on the
// language in use; a confirmed choice stores it, saves and reloads the game into the title in that language.
#pragma once

#include "engine/scene/Sprite.h"

#include <vector>

namespace engine {
class Event;
class Touch;
namespace ui {
class Button;
}
}

class BQUIMapOptionsLanguage;

class BQUIMapOptionsLanguageButton : public engine::Sprite {
public:
    // Null on failure.
    static BQUIMapOptionsLanguageButton* create(int language, BQUIMapOptionsLanguage* dialog);
    virtual bool init(int language, BQUIMapOptionsLanguage* dialog);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // Yes of the confirmation: language stored, saved, reload into the title.
    void onConfirmed();

    int getLanguage() const { return _language; }
    engine::Sprite* getMarker() const { return _marker; }

protected:
    BQUIMapOptionsLanguageButton() = default;

private:
    using engine::Sprite::init;
    bool isInside(engine::Touch* touch);
    void refreshMarker();

    int _language = 0;
    engine::Sprite* _marker = nullptr;
    BQUIMapOptionsLanguage* _dialog = nullptr;
};

class BQUIMapOptionsLanguage : public engine::Sprite {
public:
    // Null on failure.
    static BQUIMapOptionsLanguage* create();
    bool init() override;
    // True while a language confirmation is open: the close and language buttons do nothing.
    virtual bool isBusy() const { return _busy; }
    virtual void setBusy(bool busy) { _busy = busy; }

    engine::ui::Button* getCloseButton() const { return _closeButton; }
    const std::vector<BQUIMapOptionsLanguageButton*>& getLanguageButtons() const { return _buttons; }

protected:
    BQUIMapOptionsLanguage() = default;

private:
    void createLanguageButtons();

    engine::ui::Button* _closeButton = nullptr;
    bool _busy = false;
    std::vector<BQUIMapOptionsLanguageButton*> _buttons;
};
