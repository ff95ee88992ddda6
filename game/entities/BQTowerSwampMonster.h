// BQTowerSwampMonster: a holder with a monster hidden inside (its one soldier) and a lurking figure on top (its
// first owned unit). Its "change_power" item brings the monster out onto the road and later back in; inside,
// the monster regenerates. The tower's decorations show only while the monster is out.
#pragma once

#include "game/entities/BQTower.h"

#include <string>
#include <vector>

class BQTowerSwampMonster : public BQTower {
public:
    // The monster's step while inside: the tower's step, then the monster's "regeneration".
    void fixedUpdate(float dt) override;
    // The base action first; "change_power" sends the monster (or turns it round while it walks back); a
    // rally upgrade shows the rally range again.
    void onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost) override;
    // No item while the monster sinks in, nor while it is out and dead.
    bool isQuickMenuActionAvailable(const std::string& actionType, const std::string& actionKey) override;
    // The base tooltip; a "change_power" item names where it leads ("_TO_HOLDER" or "_TO_ROAD").
    void fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey, BQQuickMenu* menu,
                              engine::ValueMap& tooltip) override;
    // The level objects of "decos" on the tower, hidden.
    void createDecos() override;
    // An accepted rally point turns a returning monster round.
    bool onTouchTargetPosition(int kind, const engine::Vec2& point, const engine::ValueMap& parameters) override;
    // The tower's init; the monster is in.
    bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
              engine::Vec2 rallyPoint) override;
    // The tower's content; the monster waits inside, unselectable, inactive and hidden at the rally point.
    void createContent() override;
    // The new swamp-monster tower takes the monster's state over: out (walking back to the road if it was
    // returning) or in; a dead monster makes the next tower's soldiers spawn.
    void setupSoldiers(BQTower* newTower) override;
    // The monster takes no extra health from upgrades.
    int getSoldierHealthBonus(int /*health*/) override { return 0; }

    virtual bool isMonsterOut() const { return _monsterOut; }
    virtual void setMonsterOut(bool out) { _monsterOut = out; }
    virtual bool isMonsterReturning() const { return _monsterReturning; }
    virtual void setMonsterReturning(bool returning) { _monsterReturning = returning; }
    virtual bool isMonsterEntering() const { return _monsterEntering; }
    virtual void setMonsterEntering(bool entering) { _monsterEntering = entering; }

    // Out of the holder onto the road, or, when out, back towards the holder.
    void sendMonster();
    // The burst on the holder as the monster leaves or enters it.
    void playSpawnExplosion();
    // The item offers the holder while the monster is out, the road otherwise.
    void refreshPowerButton();
    // The monster reached the end of a walk: one returning sinks in (true); any other arrival is its own (false).
    bool onMonsterArrived();
    // 0.533 s after sinking in: the monster counts as in again.
    void onMonsterBackIn();

    // The monster and the lurking figure; null before the content is made.
    BQUnit* getMonster() const;
    BQUnit* getLurker() const;
    const std::vector<engine::Node*>& getDecoNodes() const { return _decoNodes; }

private:
    void setDecosVisible(bool visible);

    // Children of the tower.
    std::vector<engine::Node*> _decoNodes;
    bool _monsterOut = false;
    bool _monsterReturning = false;
    bool _monsterEntering = false;
};
