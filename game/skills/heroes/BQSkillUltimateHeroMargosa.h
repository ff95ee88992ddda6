// BQSkillUltimateHeroMargosa ("ultimate_hero_margosa"): the hero turns into a beast until its beast lifetime
// runs out; a use in beast form only makes the beast last a full lifetime from then. The point is not used.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/heroes/BQSkillUltimate.h"

class BQSkillUnitAnimationMelee;

class BQSkillUltimateHeroMargosa : public BQSkillUltimate {
public:
    static constexpr const char* kKey = "ultimate_hero_margosa";
    static constexpr const char* kNormalMelee = "normal_melee";
    static constexpr const char* kDarkCall = "dark_call";
    static constexpr const char* kMystForm = "myst_form";
    static constexpr const char* kSpecialWalk = "special_walk";
    static constexpr const char* kBeastLifetime = "beast_lifetime";
    static constexpr const char* kBeastMelee = "beast_melee";

    // The base init; false, with an ERROR, when the hero has no "beast_lifetime" or "beast_melee" skill. The
    // beast's skills rest until the change, with the lifetime and the melee of level + 1.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // In beast form a full lifetime again; else the change now, or queued once while the hero walks.
    void startUltimate() override;
    // The change begins: the hero out of play, its normal skills resting, then "toBeast".
    void start() override;
    // The hero as a beast: its melee and lifetime, "health_beast", "speed_beast".
    void enterBeastForm();
    // The lifetime ran out: "toMargosa", then the normal form.
    void revertForm();
    // The normal form at once, at full normal health unless the hero is dead.
    void restoreForm();

    bool isBeast() const { return _beast; }

private:
    // The hero's skill of the id, looked up at each use.
    BQSkill* skillOf(const char* id) const;
    BQSkillUnitAnimationMelee* beastMelee() const;
    // The form's health as maximum and, unless the hero is dead, as health; the hero back in play.
    void takeHealth(int health) const;
    // Dummy or awake; awaking restarts the cooldown.
    void setResting(const char* id, bool resting) const;

    bool _beast = false;
    engine::Value _info;
    engine::Value _beastInfo;
};
