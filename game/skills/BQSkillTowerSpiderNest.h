// BQSkillTowerSpiderNest ("spider_nest"): the nest's three egg places and its mother spider: ready eggs hatch
// baby spiders at an enemy in range, and after a refresh time the mother lays new eggs into the open shells.
// Once started it stays its tower's current skill and works in its step and its actions.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkill.h"

#include <string>
#include <vector>

class BQSkillTowerSpiderNest : public BQSkill {
public:
    // An egg place: empty (never laid), hatched (an open shell), ready (a closed egg with a spider).
    enum SpiderNestEggStatus : int { kEggEmpty = 0, kEggHatched = 1, kEggReady = 2 };
    static constexpr int kEggCount = 3;

    ~BQSkillTowerSpiderNest() override;

    // The base init, then the mother, the three hidden eggs of "egg_config" and the first laying (egg 2) after
    // 1 s; an "egg_config" without three maps fails the init ("ERROR: ").
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The refresh timer, the mother's refresh once "egg_refresh_cooldown" has passed since the last hatching,
    // and the hatching of every ready egg at an enemy in range.
    void updateCustom() override;
    bool canExecute() override { return true; }
    // The base filter and the unit in the range round the tower's base position.
    bool isValidTarget(BQUnit* unit) override;
    // The base level-up; level 2 lays egg 0, any other egg 1.
    void levelUp() override;
    // The egg targets forget the unit too.
    void onObjectRemoved(BQGameObject* object) override;
    // The eggs leave the entities layer with their nest.
    void onOwnerRemoved() override;

    // The egg sound, the egg shown and the animation played once; then the egg's status.
    void playEggAnimation(int egg, const std::string& animation, SpiderNestEggStatus status);
    // The mother lays into the first hatched shell and comes back for the next; she goes in when none is left.
    void tryToRespawnEggs();

    int getEggStatus(int egg) const { return _eggStatus.at(static_cast<std::size_t>(egg)); }
    BQGameObject* getEgg(int egg) const { return _eggs.at(static_cast<std::size_t>(egg)); }
    BQGameObject* getMotherSpider() const { return _motherSpider; }
    BQTarget* getEggTarget(int egg) const { return _eggTargets.at(static_cast<std::size_t>(egg)); }
    float getRefreshTimer() const { return _refreshTimer; }
    bool isRefreshing() const { return _refreshing; }
    bool isHatching() const { return _hatching; }

private:
    bool createEgg(const engine::ValueMap& config);
    bool anyEgg(SpiderNestEggStatus status) const;
    void hatch(BQTarget* target);
    void spawnSpider(int egg);

    // A child of the tower: the node tree owns it.
    BQGameObject* _motherSpider = nullptr;
    engine::Vector<BQGameObject*> _eggs;
    std::vector<int> _eggStatus;
    std::vector<engine::Vec2> _spawnOffsets;
    std::vector<float> _respawnDelays;
    engine::Vector<BQTarget*> _eggTargets;
    float _eggRefreshCooldown = 0.0f;
    float _refreshTimer = 0.0f;
    bool _refreshing = false;
    bool _hatching = false;
};
