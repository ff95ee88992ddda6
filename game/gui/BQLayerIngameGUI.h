// BQLayerIngameGUI: the interface layer in map space, which pans and zooms with the level: the range
// circles of towers and units and their rally areas, the quick menu of the object it is open for, and the
// wave flags.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Layer.h"
#include "game/gameplay/BQWaveFlag.h"

#include <map>
#include <string>

class BQGameObject;
class BQQuickMenu;
class BQRange;

class BQLayerIngameGUI : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerIngameGUI)
    ~BQLayerIngameGUI() override;

    bool init() override;
    void update(float /*dt*/) override {}
    // Once the layer has entered: the quick menu (a child at z 1) and the three circles ("range", a second
    // "range", "rally"), kept out of the tree until shown.
    void onEnterTransitionDidFinish() override;

    // Each setter retains the new object and releases the old one.
    virtual BQQuickMenu* getQuickMenu() const { return _quickMenu; }
    virtual void setQuickMenu(BQQuickMenu* menu);
    virtual BQRange* getRange() const { return _range; }
    virtual void setRange(BQRange* range);
    virtual BQRange* getSecondRange() const { return _secondRange; }
    virtual void setSecondRange(BQRange* range);
    virtual BQRange* getRallyRange() const { return _rallyRange; }
    virtual void setRallyRange(BQRange* range);

    // Circles range wide and int(range x 0.7) high at the map position.
    void showRange(const engine::Vec2& position, int range);
    void showSecondRange(const engine::Vec2& position, int range, const std::string& prefix);
    void showRallyRange(const engine::Vec2& position, int range);
    void hideRanges();

    // The quick menu's calls; nothing before the menu exists. It opens for the owner (not retained: closed when
    // the owner leaves the level) at the position with the owner's quick-menu settings; opening it again
    // replaces the one open.
    void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items);
    void hideQuickMenu();
    // Every item but those of the action key is hidden.
    void hideQuickMenuItem(const std::string& keepKey);
    // The item at the ring position glows, the others are locked.
    void focusQuickMenuItem(int ringPosition);
    // The object the menu is open for; null from the moment it starts closing.
    BQGameObject* getQuickMenuOwner() const;

    // --- Wave flags, one per path in path order ---

    // A flag at the position turned towards the direction point, not shown for the listed waves (counted from
    // 1), appended to the list and added as a child; null when it cannot be made.
    BQWaveFlag* addWaveFlag(const engine::Vec2& position, const engine::Vec2& directionPoint,
                            const engine::ValueVector& hiddenWaves);
    // The flag of the path takes the coming wave's enemies, or shows for the duration; a path without a flag
    // is refused, logged.
    void setupWaveFlagData(int pathIndex, const std::map<std::string, int>& enemies);
    void showWaveFlag(int pathIndex, float duration);
    void dismissWaveFlags();
    // Every flag is deselected.
    void hideWaveFlags();
    // Every flag is made invisible.
    void setWaveFlagsInvisible();
    // Every flag visible and active with its glow shown.
    void activateWaveFlags();
    void deactivateWaveFlags();
    const engine::Vector<BQWaveFlag*>& getWaveFlags() const { return _waveFlags; }
    // The flag of the path, or null.
    BQWaveFlag* getWaveFlag(int pathIndex) const;
    // The first active and visible flag: the one a tap would call the wave with; null when none is.
    BQWaveFlag* getActiveWaveFlag() const;

private:
    BQLayerIngameGUI() = default;
    void showCircle(BQRange* circle, const engine::Vec2& position, int range, const std::string& prefix);

    BQQuickMenu* _quickMenu = nullptr;
    BQRange* _range = nullptr;
    BQRange* _secondRange = nullptr;
    BQRange* _rallyRange = nullptr;
    engine::Vector<BQWaveFlag*> _waveFlags;
};
