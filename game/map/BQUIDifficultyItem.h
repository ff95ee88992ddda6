// BQUIDifficultyItem: one portrait of the difficulty choice: a frame (highlighted for the difficulty in use) with
// the difficulty's picture, name and description; a tap chooses it once and closes the dialog. The impossible
// difficulty stays locked until it is unlocked.
#pragma once

#include "engine/ui/Layout.h"

namespace engine {
class Sprite;
}
class BQUIMapMenu;

class BQUIDifficultyItem : public engine::ui::Layout {
public:
    // Null when the item cannot be made.
    static BQUIDifficultyItem* create(int difficulty, BQUIMapMenu* owner);

    virtual bool init(int difficulty, BQUIMapMenu* owner);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // Sets the difficulty, posts "on_difficulty_change" and closes the owner; only the first time.
    void select();

    int getDifficulty() const { return _difficulty; }
    bool isEnabled() const { return _enabled; }
    bool isChosen() const { return _chosen; }
    engine::Sprite* getFrame() const { return _frame; }
    engine::Sprite* getPortrait() const { return _portrait; }

protected:
    BQUIDifficultyItem() = default;

private:
    using engine::ui::Layout::init;
    bool touchInside(engine::Touch* touch);

    int _difficulty = 0;
    BQUIMapMenu* _owner = nullptr;
    engine::Sprite* _frame = nullptr;
    engine::Sprite* _portrait = nullptr;
    bool _enabled = true;
    bool _chosen = false;
};
