// BQUIDifficulty: the full-screen choice of the difficulty: four portraits under a title over the rooms'
// backdrop; a portrait's choice closes it, as do the back key and the briefing's closing. The first-time prompt
// adds a line with an info icon.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/map/BQUIDifficultyItem.h"
#include "game/map/BQUIMapMenu.h"

namespace engine {
class Label;
}

class BQUIDifficulty : public BQUIMapMenu {
public:
    // Null when the dialog cannot be made.
    static BQUIDifficulty* create(bool showInfo);
    ~BQUIDifficulty() override;

    virtual bool init(bool showInfo);
    void addItem(int difficulty, const engine::Vec2& position);
    void playIntro();
    // Fades out with the backdrop, gives the map its previous menu back and removes itself.
    void hide() override;

    const engine::Vector<BQUIDifficultyItem*>& getItems() const { return _items; }
    engine::Label* getTitleLabel() const { return _titleLabel; }
    engine::Label* getInfoLabel() const { return _infoLabel; }
    engine::Sprite* getInfoIcon() const { return _infoIcon; }

protected:
    BQUIDifficulty() = default;

private:
    using BQUIMapMenu::init;
    void onBackgroundHidden();

    engine::Vector<BQUIDifficultyItem*> _items;
    engine::Label* _titleLabel = nullptr;
    engine::Label* _infoLabel = nullptr;
    engine::Sprite* _infoIcon = nullptr;
    engine::Node* _previousMenu = nullptr;
};
