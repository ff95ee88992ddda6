// BQArmy: which side an army value stands for: 0 is the enemy, every other value the player's; 3 asks for
// both sides, and only in unit queries.
#pragma once

struct BQArmy {
    static constexpr int kEnemy = 0;
    static constexpr int kPlayer = 1;
    static constexpr int kBoth = 3;
    // The source army of a modifier that comes from no side: the description's own "target_army" is not
    // looked at.
    static constexpr int kNoSource = 2;

    // The one answer to "whose side": units, settings and the level's unit lists all ask it.
    static constexpr bool isPlayerSide(int army) { return army != kEnemy; }
    // The opposite side: the player's army 1 for the enemy, the enemy for any other value.
    static constexpr int getOpposite(int army) { return isPlayerSide(army) ? kEnemy : kPlayer; }
    // The name the per-side settings are kept under.
    static const char* getSettingsName(int army) { return isPlayerSide(army) ? "dizezu" : "zidadez"; }
};
