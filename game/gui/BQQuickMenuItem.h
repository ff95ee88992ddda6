// BQQuickMenuItem: one round button of the quick menu: the action's icon under its frame, up to three level
// stars, a price tag, an off overlay and the tutorial's glow; it asks the menu's owner what its action costs,
// greys out while the action cannot be paid or is not allowed, and handles its own taps, the two-step
// confirm included.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}

class BQQuickMenu;
class BQQuickMenuItemPriceBox;

class BQQuickMenuItem : public engine::Sprite {
public:
    static constexpr int kStarCount = 3;

    // Null when the item cannot be made; the menu is not retained (it owns the item).
    static BQQuickMenuItem* create(BQQuickMenu* menu);
    ~BQQuickMenuItem() override;

    // Its sprites, price tag and touch listener; hidden at (88, 14).
    virtual bool init(BQQuickMenu* menu);
    // The look follows what the player can afford (the menu calls it every frame while it has an owner).
    void update(float dt) override;

    // The place of a ring position in the ring picture; any unknown position takes (88, 171).
    static engine::Vec2 getRingPosition(int position);

    // Configures the item from one entry of the quick-menu settings and shows it; an entry without a usable
    // "image" frame leaves the item hidden.
    void setup(const engine::ValueMap& settings);
    // A spare item.
    void hide();
    // Reads the action from the menu's owner again: blocked state, price, levels, sound, stars, look.
    void refresh();
    // Enabled or disabled look for what the player can do now; force re-applies it.
    void updateAvailability(bool force);
    void enterConfirm();
    void leaveConfirm();
    // Only for items that use their off overlay ("image_off_top").
    void showOffOverlay();
    void startTutorialGlow();
    void setTutorialLocked(bool locked) { _tutorialLocked = locked; }
    // The tooltip settings the item's action asks the owner to complete; empty when it has none.
    engine::ValueMap buildTooltipConfig() const;

    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // Only the press scale goes back: a cancelled touch chooses nothing.
    virtual void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    bool isBlocked() const { return _blocked; }
    bool isItemEnabled() const { return _enabled; }
    bool isConfirming() const { return _confirming; }
    bool needsConfirm() const { return _needsConfirm; }
    bool closesOnAction() const { return _closeOnAction; }
    bool isTutorialLocked() const { return _tutorialLocked; }
    int getPositionIndex() const { return _positionIndex; }
    int getCurrentLevel() const { return _currentLevel; }
    int getLevelCap() const { return _levelCap; }
    int getInitialLevel() const { return _initialLevel; }
    int getBoughtLevels() const { return _currentLevel - _initialLevel; }
    const std::string& getSound() const { return _sound; }
    const engine::ValueMap& getSettings() const { return _settings; }
    engine::Sprite* getIcon() const { return _icon; }
    engine::Sprite* getTopImage() const { return _topImage; }
    engine::Sprite* getOffOverlay() const { return _offOverlay; }
    engine::Sprite* getTutorialGlow() const { return _tutorialGlow; }
    const engine::Vector<engine::Sprite*>& getStars() const { return _stars; }
    BQQuickMenuItemPriceBox* getPriceBox() const { return _priceBox; }
    engine::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener; }

private:
    BQQuickMenuItem() = default;

    // No stars, no price, no overlay; the lock icon.
    void showBlocked();
    void updateTopImage();
    void updateRankStars();
    bool isAtLastLevel() const { return _levelCap != 0 && _levelCap == getBoughtLevels(); }
    bool extraConditionHolds() const;
    bool skillConditionHolds() const;
    bool isInsideIcon(engine::Touch* touch) const;

    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    engine::ValueMap _settings;
    engine::Sprite* _topImage = nullptr;
    engine::Sprite* _tutorialGlow = nullptr;
    engine::Sprite* _icon = nullptr;
    engine::Sprite* _offOverlay = nullptr;
    engine::Vector<engine::Sprite*> _stars;
    BQQuickMenuItemPriceBox* _priceBox = nullptr;
    BQQuickMenu* _menu = nullptr;
    bool _blocked = false;
    bool _enabled = false;
    bool _needsConfirm = false;
    bool _confirming = false;
    bool _closeOnAction = false;
    bool _tutorialLocked = false;
    int _currentLevel = 0;
    int _levelCap = 0;
    int _initialLevel = 0;
    std::string _sound;
    int _positionIndex = 0;
};
