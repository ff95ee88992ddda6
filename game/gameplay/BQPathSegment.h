// BQPathSegment: a stretch of nodes on one path whose units carry the segment's modifier while inside, which
// may be closed to placement, and whose decorations light while units are inside.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"
#include "game/objects/BQCOPathSegmentDeco.h"

#include <vector>

namespace engine {
class Node;
}

class BQPathSegment {
public:
    // Reads "start", "end", "path" (required; see isValid), "modifier", "is_ilegal" (default true),
    // "force_modifiers" (default false) and keeps the whole map.
    explicit BQPathSegment(const engine::ValueMap& settings);
    virtual ~BQPathSegment() = default;
    BQPathSegment(const BQPathSegment&) = default;
    BQPathSegment& operator=(const BQPathSegment&) = default;

    // Lets go of units whose node left the stretch, and of units that died or left the game.
    virtual void update(float dt);
    // Takes the unit in when it stands on the stretch of this path and is not in yet.
    bool checkUnit(BQUnit* unit);
    // With a modifier: applies it and keeps the unit; the first unit kept lights the decorations.
    void onUnitEntered(BQUnit* unit);
    // With a modifier: takes it off and lets go of the unit; the last one out puts the decorations out.
    void onUnitLeft(BQUnit* unit);
    bool isIllegalNode(int path, int node) const;
    // Looks up each of "decos" as a child name in the layers, in the order given; names found nowhere, and
    // nodes that are no path-segment decoration, are skipped.
    void findDecos(const std::vector<engine::Node*>& layers);

    // The settings held "start", "end" and "path".
    bool isValid() const { return _valid; }
    int getStart() const { return _start; }
    int getEnd() const { return _end; }
    int getPath() const { return _path; }
    const engine::Value& getModifier() const { return _modifier; }
    bool isIllegal() const { return _illegal; }
    bool getForceModifiers() const { return _forceModifiers; }
    const engine::Vector<BQUnit*>& getUnits() const { return _units; }
    const engine::Vector<BQCOPathSegmentDeco*>& getDecos() const { return _decos; }
    const engine::ValueMap& getSettings() const { return _settings; }

    // The level of the modifiers a segment gives (they come from no army).
    static constexpr int kModifierLevel = 1;

private:
    bool hasLeft(BQUnit* unit) const;

    engine::Vector<BQUnit*> _units;
    engine::Vector<BQCOPathSegmentDeco*> _decos;
    int _start = 0;
    int _end = -1;
    int _path = -1;
    engine::Value _modifier;
    bool _illegal = true;
    bool _forceModifiers = false;
    engine::ValueMap _settings;
    bool _valid = false;
};
