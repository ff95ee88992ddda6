// SWCoverLayer: the modal cover laid under menus, rooms, dialogs and doors: it claims and swallows every touch
// that reaches it (unless set to let touches through), tells its menu when such a touch ends, and spans the
// whole window from its bottom-left corner wherever its parent stands and however it is scaled.
#pragma once

#include "engine/scene/Layer.h"

class BQUIMapMenu;

class SWCoverLayer : public engine::LayerColor {
public:
    static constexpr float kSide = 4096.0f;
    static constexpr int kOpacity = 179;

    // Black, 4096 x 4096 points, opacity 179; the menu (not retained; may be null) hears of every claimed
    // touch that ends. Null when it cannot be made.
    static SWCoverLayer* create(BQUIMapMenu* menu = nullptr);
    // A cover of the modal node's own, added under it at z -1 from the screen's bottom-left corner; null
    // when it cannot be made.
    static SWCoverLayer* addUnder(engine::Node* modal, BQUIMapMenu* menu = nullptr);

    using engine::LayerColor::init;
    virtual bool init(BQUIMapMenu* menu);
    virtual bool isTouchThrough() const { return _touchThrough; }
    virtual void setTouchThrough(bool through) { _touchThrough = through; }

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, std::uint32_t parentFlags) override;

    // Puts the cover's origin on the window's bottom-left corner and undoes its parents' scale.
    void spanWindow();

protected:
    SWCoverLayer() = default;

private:
    BQUIMapMenu* _menu = nullptr;
    bool _touchThrough = false;
};
