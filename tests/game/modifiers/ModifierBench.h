// The modifier bench: the level-object bench (a running level stepped one fixed step per frame, recorded
// sounds, achievements) with content for modifiers: an effect animation file, commons templates for blood
// ("bench_stain", 1.5 s on the decals), pops ("bench_pop", on the top layer), death effects ("bench_burst",
// on the gameplay layer) and a modifier ("bench_marked": "test", 5 s, level 3), a journaling test kind under
// "test", and helpers that apply descriptions and look at what a target carries.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQArmy.h"
#include "tests/game/support/ObjectBench.h"

#include <string>
#include <vector>

class BQGameObject;
class BQModifier;
class BQUnit;

namespace bqtest {

class ModifierBench : public ObjectBench {
protected:
    // The source army of a call without one.
    static constexpr int kNoArmy = BQArmy::kNoSource;
    // "fx_anim.plist": "fx_start" (15 frames, 0.5 s), "fx_loop" (30 frames, 1 s), "fx_end" (15 frames) and
    // "fx_long" (30 frames), known to effect nodes as "start", "loop", "end" and "long".
    static const char* const kEffectAnimations;

    void SetUp() override;
    void writeLevelFiles() override;

    // An effect map showing the bench animations, with the extra keys over it.
    static engine::ValueMap effect(const engine::ValueMap& extra);
    // A unit of the player's army standing still, with that health, and the extra settings over it.
    BQUnit* placeStandingUnit(int health, const engine::ValueMap& extra = {}, const engine::Vec2& position = engine::Vec2(400, 200));
    // Applies the description and answers the modifier now attached under the entry's id (its "key" when it
    // has none), or null.
    BQModifier* apply(BQGameObject* target, const engine::ValueMap& entry, int level = 1, bool skipChecks = false,
                      int sourceArmy = kNoArmy);
    // The ids the target carries, in order.
    static std::vector<std::string> idsOn(BQGameObject* target);
    // The level objects on a gameplay layer.
    std::size_t objectsOnLayer(const std::string& layer) const;
};

} // namespace bqtest
