// BQTower: what stands on a holder spot of a level: the empty spot itself, every buildable tower and the base
// of the towers with code of their own; its behaviour comes from its settings and skills.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQTowerUnit.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

#include <string>
#include <vector>

namespace engine {
class Event;
class EventListenerTouchAllAtOnce;
class Touch;
} // namespace engine

class BQHolderCache;
class BQSkillTowerSwap;
class BQTarget;

// The terrain of a holder spot, 0 to 9.
using bqTerrainType = int;

class BQTower : public BQGameObject {
public:
    using CreatedKind = BQTower;

    // Joins the level's fixed-step list when it enters the level.
    BQTower();
    // Swap skills are the tower's skills: the list lets go of them without releasing.
    ~BQTower() override;

    // The game-object init, then base position, rally point, terrain, quick-menu offset, decal and, for a
    // tower without a "build" skill, its content at once; the holder cache, the touch listener, and every
    // skill told its owner is ready. False only when the base refuses.
    virtual bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
                      engine::Vec2 rallyPoint);
    // What a finished tower shows and owns: the idle animation, decorations, owned units, the build taunt.
    // The tower is operational from then on.
    virtual void createContent();
    // The data the quick menu shows for an "upgrade_skill" item: {"cost", "max_level", "current_level",
    // "init_level", "sound"} of the skill of that id; empty without one.
    virtual engine::ValueMap readLevelData(const std::string& skillId);
    // The skill of that id levels up on the tower, its owned units and its soldiers.
    virtual void upgradeSkill(const std::string& skillId);
    // Bound to the listener's touches-ended: opens the quick menu of a built tower that was tapped (not
    // dragged) while no touch-target mode waits, the tutorial allows it and no modifier takes the tap; shows
    // its range and selects it.
    virtual void handleTouch(const std::vector<engine::Touch*>& touches, engine::Event* event);
    // Cancelled touches count as ended ones.
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event);
    // (int)(war-rations increase x health / 100) while war rations are active, else 0.
    virtual int getSoldierHealthBonus(int health);
    virtual int getDistributeWidth() const { return _distributeWidth; }
    virtual void setDistributeWidth(int width) { _distributeWidth = width; }
    virtual engine::Vec2 getBasePosition() const { return _basePosition; }
    virtual void setBasePosition(const engine::Vec2& position) { _basePosition = position; }
    virtual bool modifiersAffectSoldiers() const { return _modifierAffectSoldiers; }
    virtual void setModifiersAffectSoldiers(bool affect) { _modifierAffectSoldiers = affect; }

    // "single_frame" shows that one frame (kind 2); otherwise the visual of "animations".
    void createAnimations() override;
    // "isHolder" off, "canBeAffectedByDamage" and "canBeAffectedByRange" on, then "custom_fills" over them.
    void readCustomFills() override;
    // Skills and modifiers step only while the host (if any) can act.
    void fixedUpdate(float dt) override;
    // Objects the tower hosts wait until it is built.
    bool canAct() override { return _contentCreated; }
    // Skills aim from the spot's ground point, not from the offset node.
    engine::Vec2 getEffectivePosition() override { return getBasePosition(); }
    // The node clean-up, then off the level's target listeners.
    void cleanup() override;
    // The idle animation, the next shooter's turn (wrapping to the first), and the idle-shooters skill
    // (key "idle_shooters") waits its whole cooldown again.
    void onSkillFinished() override;
    // The base answer, then a soldier that left the game leaves the list.
    void onTargetRemoved(BQGameObject* object) override;
    // The tower's skill of that id and its owned units', then every soldier's.
    void levelUpSkill(const std::string& id) override;
    // The soldiers that select with their tower ("select_from_tower") are selected too.
    void onSelected() override;
    void onDeselected() override;
    // A rally tap: a valid point moves the rally point and the soldiers ("rally_feedback", "confirm_feedback"),
    // any other shows "error_feedback" and keeps the mode.
    bool onTouchTargetPosition(int kind, const engine::Vec2& point, const engine::ValueMap& parameters) override;
    // The player confirmed an item of the tower's quick menu: charges the price (or refunds a sale) unless
    // "dont_update_gold_on_quickmenu", then builds, upgrades, sells, levels a skill up or pays an unblock.
    // The tower stays alive until the action (and any override after it) has returned.
    void onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost) override;
    // "upgrade_tower": {"cost"} of the tower the key names; "upgrade_skill": readLevelData; else empty.
    engine::ValueMap getQuickMenuActionInfo(const std::string& actionType, const std::string& actionKey) override;
    // The texts and stat values of an item's tooltip, then the menu shows it.
    void fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey, BQQuickMenu* menu,
                              engine::ValueMap& tooltip) override;
    // The main skill's info, an owned unit's or a soldier's merged over it, and "basic_info".
    engine::ValueMap getInfo() override;

    // --- Soldiers ---

    void addSoldier(BQUnit* soldier);
    // The first occurrence leaves the list.
    void removeSoldier(BQUnit* soldier);
    int getSoldiersCount() const { return static_cast<int>(_soldiers.size()); }
    // A retained copy.
    engine::Vector<BQUnit*> getSoldiers() const { return _soldiers; }
    // The skill of that id levels up on every soldier.
    void soldiersFindSkill(const std::string& skillId);
    // Every soldier leaves the game at once; the list is emptied.
    void removeAllSoldiers();
    // The "soldiers" of the settings, made inside the tower and sent round the rally point; none when they
    // come from the previous tower ("swap").
    void createSoldiers();
    // One soldier of the type, made at the tower + "position" (else (0, 1)), entered into the tower.
    BQUnit* createSoldier(const std::string& type);
    // A soldier that entered the tower waits behind its "door", or comes out alive at once and starts its
    // "spawn" skill.
    virtual void admitSoldier(BQUnit* soldier);
    // One soldier to the rally point itself; more on the rally ellipse of the distribute width, 120 degrees
    // apart for 2 or 3, else 360 / n.
    void placeSoldiersAroundRallyPoint(bool flag);
    // Called on the old tower while the new one replaces it: the soldiers are converted ("swap"), handed over
    // ("transfer") or left to go with this tower.
    virtual void setupSoldiers(BQTower* newTower);
    // Turns soldiers into the type in place (at most maxCount of them, all for 0 or less; only onlySoldier when
    // given), carrying the levels of the skills named.
    void swapSoldiers(const std::string& type, int maxCount, const engine::ValueVector& skillIds, bool runSpawn,
                      BQUnit* onlySoldier);
    // The "move_rally" action: the rally range is shown and the next tap goes to the tower.
    void startRallyMove(const std::string& key);
    // Inside the range ellipse round the base position, valid and on a path.
    bool isValidRallyPoint(const engine::Vec2& point, int range);
    // "move_taunt", when the tower has one.
    void playMoveTaunt();

    // --- Shooters: the figures on the tower, used in turn ---

    // One figure per map of "shooters", in order, standing at its "position" offset from the tower's anchor;
    // a map that makes no figure is left out with an error line. The turn starts at the first.
    void createShooters();
    // Adds the figure as a child and appends it to the turn order.
    void addShooter(BQTowerUnit* shooter);
    bool hasShooters() const { return !_shooters.empty(); }
    // The figure whose turn it is; null without shooters.
    BQTowerUnit* getCurrentShooter() const;
    int getCurrentShooterIndex() const { return _currentShooterIndex; }
    // A retained copy.
    engine::Vector<BQTowerUnit*> getShooters() const { return _shooters; }

    // --- Swap skills: told of the tower that replaces this one ---

    // Not retained, in order of registration.
    void addSwapSkill(BQSkillTowerSwap* skill);
    const std::vector<BQSkillTowerSwap*>& getSwapSkills() const { return _swapSkills; }

    // --- Path points near the spot, from its holder cache (a tower without one has none) ---

    // A fixed target at one of the points (any sub-path) drawn at random; null without points.
    BQTarget* createTargetAtRandomHolderPoint();
    // A sub-path-0 point within the squared distance of the point.
    bool isNearHolderPoint(const engine::Vec2& point, float squaredDistance) const;
    // Any point within the squared distance.
    bool isNearAnyHolderPoint(const engine::Vec2& point, float squaredDistance) const;
    // count directions 360 / count degrees apart (integer steps) round the base position, each at radius1 or
    // radius2 at random; the points near a sub-path-0 point.
    std::vector<engine::Vec2> pointsAroundNearHolder(int count, int radius1, int radius2, float squaredDistance) const;
    // For each of count directions, probes inwards from probeRadius in steps of 5; at the first probe near
    // any path point, the point at radius less a random part of spread in that direction.
    std::vector<engine::Vec2> pointsTowardsHolderPoints(int count, int radius, int probeRadius, float squaredDistance,
                                                        float spread) const;

    // --- Quick menu and tooltip helpers ---

    // What a sale refunds of the gold spent: (int)(gold x 0.7f), in single precision.
    static int getSellRefund(int goldSpent);
    // The range shown for the tower: its main skill's, or for "range_on_unit" that of the owned unit the skill
    // names; 0 without a main skill.
    int findUnitForCurrentSkill();
    // The range (or rally) preview of a skill description at a level, round the base position.
    void showRangePreview(const engine::ValueMap& skill, int level);
    // The four stat values (damage, cooldown, armor, health) of a tower's main skill, damage times the factor.
    engine::ValueVector getUpgradeStats(const engine::ValueMap& skill, float factor);
    // The four stat values of a soldier type.
    engine::ValueVector getSoldierUpgradeStats(const std::string& unitType);
    // At level 1: "damage", else "damage_min"-"damage_max", else the (damage over time) "modifier"'s, else
    // "0"; each times the factor, truncated.
    static engine::Value getDamageText(const engine::ValueMap& map, float factor);
    static engine::Value getCooldownText(const engine::ValueMap& map);
    static engine::Value getArmorText(const engine::ValueMap& map);
    // "health" at level 1 plus the soldier health bonus; 0 without "health".
    engine::Value getSoldierHealthValue(const engine::ValueMap& map);
    // The main "range_unit" or "shaolin_move_to_target" range of a unit type at level 1.
    int getUnitRange(const std::string& unitType);
    // The targeting-system and supreme-architects upgrades, for maps that ask for them; 1 otherwise.
    static float getTargetingFactor(const engine::ValueMap& map);
    static float getArchitectsFactor(const engine::ValueMap& map);

    // --- Plain state ---

    // Built and not being rebuilt: the level's tower queries pass over towers that are not.
    bool isOperational() const { return _contentCreated; }
    void setOperational(bool operational) { _contentCreated = operational; }
    bool canBeSelected() const { return _canBeSelected; }
    // A tower that cannot be selected ignores taps.
    void setCanBeSelected(bool selectable) { _canBeSelected = selectable; }
    bqTerrainType getTerrainType() const { return _terrainType; }
    const engine::Vec2& getRallyPoint() const { return _rallyPoint; }
    void setRallyPoint(const engine::Vec2& point) { _rallyPoint = point; }
    int getGoldSpent() const { return _goldSpent; }
    void setGoldSpent(int gold) { _goldSpent = gold; }
    BQHolderCache* getHolderCache() const { return _holderCache; }
    BQGameObject* getDecal() const { return _decal; }
    bool hasRallyAction() const { return _rallyAction; }

    // "position_offset", or (0, 0).
    engine::Vec2 getPositionOffset() const;
    // Stops the actions and loops the "idle" animation; a single-frame tower keeps its frame.
    void playIdleAnimation();
    // The decal of "decal" under the spot in the decals layer, unless "disable_decal".
    void createDecal();
    // The terrain's prefix, then "decal"."frame".
    std::string getTerrainDecalFrame() const;
    // The level's holder cache standing exactly at the base position, or none.
    void findHolderCache();
    // A quick-menu item of "action_type" "move_rally" makes the tower one with a rally point.
    void detectRallyAction();
    void playBuildTaunt();
    // Out of the level: skills cancelled, decal, soldiers, modifiers and owned units gone, the level told,
    // off the tower list.
    void removeFromGame();

protected:
    // The quick menu's data of an upgrade the tower sells on another skill's behalf ("cost_<name>",
    // "max_level_<name>", "upgrade_<name>_sound" of that skill) with that many levels bought. The merchant's cut
    // stays a float; empty without the skill.
    static engine::ValueMap readBoughtUpgradeData(BQSkill* skill, const std::string& name, int bought);
    // The "image" of every "change_power" item of the working settings: its "image_violet" or "image_green".
    void refreshChangePowerImage(bool violet);
    // A "change_power" item's texts: "tooltip_key" + the state's suffix + "_TITLE" / "_DESCRIPTION"; the menu
    // shows them.
    static void showChangePowerTooltip(BQQuickMenu* menu, engine::ValueMap& tooltip, const std::string& suffix);
    // The rally range again, after a rally upgrade.
    void reshowRallyRange();
    // Builds, upgrades or sells: the effect, the new tower of the key on the spot with the gold spent carried
    // over, the swap skills told, then this tower leaves.
    void replaceTower(const std::string& actionType, const std::string& actionKey, int charged);

    bool _canBeSelected = true;
    bool _contentCreated = false;
    bqTerrainType _terrainType = 0;
    // The decals layer owns it.
    BQGameObject* _decal = nullptr;
    bool _disableDecal = false;
    engine::Vec2 _rallyPoint;
    int _goldSpent = 0;
    // The entity layer owns it.
    BQHolderCache* _holderCache = nullptr;
    // The event dispatcher owns it.
    engine::EventListenerTouchAllAtOnce* _touchListener = nullptr;
    std::vector<BQSkillTowerSwap*> _swapSkills;
    engine::Vector<BQTowerUnit*> _shooters;
    int _currentShooterIndex = 0;
    engine::Vector<BQUnit*> _soldiers;
    int _distributeWidth = 50;
    engine::Vec2 _basePosition;
    bool _rallyAction = false;
    bool _modifierAffectSoldiers = false;
};
