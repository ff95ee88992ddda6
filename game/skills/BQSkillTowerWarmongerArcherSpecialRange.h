// BQSkillTowerWarmongerArcherSpecialRange: the special shot of a tower that carries two archers: when it is
// ready the tower holds its archers back until two are free, both aim in a direction chosen from the angle to
// the target (start, loop and end animations numbered 1 and 2, swapped when they face left), a decoration of
// the tower plays along, and the tower fires one projectile from the direction's shoot point; the
// projectile's hit ends the special and frees the archers.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillTowerSimpleAnimationRange.h"

#include <string>

class BQSkillTowerWarmongerArcherSpecialRange : public BQSkillTowerSimpleAnimationRange {
public:
    ~BQSkillTowerWarmongerArcherSpecialRange() override;

    // The ranged skill's init, then "shoot_position" by direction key.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base conditions; then the tower's archers are held back (disabled) one by one, and the first two
    // that run no skill of their own are reserved; with two reserved, a target search.
    bool canExecute() override;
    // The base start; the direction key (with "angle_animation"); every archer takes the direction's idle
    // name, mirrors when the key faces left and plays its start animation, then its loop; the decoration
    // plays; the shot after "action_time_up" or "action_time_down"; the watchdog ends a run no hit ends.
    void start() override;
    // One "proyectile" from the direction's shoot point at the target, on the top layer.
    void execAction() override;
    // The archers play their end animations; the first one's end finishes the skill. Once a run.
    void playOutAnimation() override;
    // The base finish, then the archers are active and enabled again.
    void finish() override;
    // A cancelled special lets its archers go too.
    void onCanceled() override;
    // The tower's floor point plus the direction's "shoot_position".
    engine::Vec2 getShootPosition() override;

    // The key of the target's direction: the first "angles" entry holding the rounded angle, unchanged when
    // none does; without "angles", "up" between 35 and 145 degrees, "down" between 210 and 335, else "lateral".
    void updateAngleKey();
    const std::string& getAngleKey() const { return _angleKey; }
    const BQUnit* getReservedUnit() const { return _reservedUnit; }
    // Degrees from the point to the other, counter-clockwise from the right, rounded half away from zero,
    // 0 to 359.
    static int angleBetween(const engine::Vec2& from, const engine::Vec2& to);

private:
    // The digits of the first archer and of the others: "1" and "2", swapped when the first one is mirrored.
    const char* firstDigit() const;
    const char* otherDigit() const;
    const engine::ValueMap& directionAnimations() const;
    void startLoops(unsigned int run);
    void playDecoration(bool upward, bool left);
    void releaseArchers();

    // The first archer taken for the special; not retained.
    BQUnit* _reservedUnit = nullptr;
    std::string _angleKey;
    engine::ValueMap _shootPositions;
};
