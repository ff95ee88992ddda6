/*
 * Spreads a row of shots along the path of a moving target. init reads the "cluster" settings and
 * calls launch, which predicts the target's node, lays out the impact nodes around it and
 * schedules one delayed drop for each; drop then creates the bullet. The delays are actions of
 * this object, so stopping its actions also cancels shots not yet dropped. A missing setting or
 * target leaves a plain animated effect, since init still succeeds.
 */
#include "game/objects/BQCOCluster.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

bool BQCOCluster::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOWithAnimation::init(std::move(settings), position, target, owner)) return false;
    const Value& cluster = BQUtils::getValue(_settings, "cluster");
    if (cluster.getType() != Value::Type::MAP) {
        engine::log("BQCOCluster \"%s\": no \"cluster\": it fires nothing", getKey().c_str());
        return true;
    }
    const ValueMap settingsOfCluster = cluster.asValueMap();
    _quantity = BQUtils::getIntForLevel(_level, BQUtils::getValue(settingsOfCluster, "quantity"));
    _nodeSpacing = BQUtils::getIntForLevel(_level, BQUtils::getValue(settingsOfCluster, "nodes"));
    const Value& projectile = BQUtils::getValue(settingsOfCluster, "proyectile");
    if (projectile.getType() == Value::Type::MAP) _projectile = projectile.asValueMap();
    _delayMin = BQUtils::getFloat(settingsOfCluster, "delay_min", 0.0f);
    _delayMax = BQUtils::getFloat(settingsOfCluster, "delay_max", 0.25f);
    // Comes last because launch reads the quantity, spacing, projectile and delays set above.
    launch();
    return true;
}

void BQCOCluster::launch()
{
    if (_projectile.empty()) {
        engine::log("BQCOCluster \"%s\": no \"proyectile\": it fires nothing", getKey().c_str());
        return;
    }
    if (_target == nullptr) {
        engine::log("BQCOCluster \"%s\": no target: it fires nothing", getKey().c_str());
        return;
    }
    // The target is refreshed first, so that the path data read next starts from its current
    // state.
    _target->refresh();
    const bqDataPath ahead = _target->getPathDataAhead();
    if (ahead.pathIndex < 0) {
        engine::log("BQCOCluster \"%s\": its target walks no path: it fires nothing", getKey().c_str());
        return;
    }
    if (_quantity < 1) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bool randomSubPath =
        BQUtils::getValue(BQUtils::getValue(_settings, "cluster").asValueMap(), "random_sub_path").asBool();
    int subPath = ahead.subPathIndex;
    // Half the row's span is taken off the predicted node. With quantity 3, spacing 1 and node 20
    // the start is 20 - 1 = 19, giving 19, 20, 21; with spacing 4 it is 20 - 5.5 = 14.5, floored
    // to 14, giving 14, 18, 22. The start can be negative early on a path: node 1 with quantity 5
    // and spacing 1 gives -1, and the legality check below then decides.
    int node = static_cast<int>(std::floor(static_cast<double>(ahead.nodeIndex) -
                                           (static_cast<double>(_quantity) * _nodeSpacing - 1.0) / 2.0));
    for (int index = 0; index < _quantity; ++index) {
        // An illegal node holds the row there: every later projectile meets it too.
        if (scene->isPathNodeIllegal(ahead.pathIndex, node, true)) continue;
        // Drawn anew for each projectile, so one row can scatter over sub-paths 0 to 2; otherwise
        // all stay on the target's own.
        if (randomSubPath) subPath = BQUtils::randomInt(0, 2);
        const bqDataPath path{ahead.pathIndex, subPath, ahead.nodeIndex};
        const int impact = node;
        // The path, node and index are captured by value, because the loop has moved on by the
        // time the delay ends.
        runAction(BQUtils::delayedCallback([this, path, impact, index] { drop(path, impact, index); },
                                           BQUtils::randomUniform(_delayMin, _delayMax)));
        node += _nodeSpacing;
    }
}

void BQCOCluster::drop(bqDataPath path, int node, int index)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // Read when the shot drops, not at launch, so a cluster that has moved meanwhile fires from
    // its new place.
    Vec2 start = getPosition();
    const Value& offsets = BQUtils::getValue(BQUtils::getValue(_settings, "cluster").asValueMap(), "cluster_positions");
    // A single map shifts every projectile alike; a list gives each index its own offset.
    if (offsets.getType() == Value::Type::MAP) {
        start += BQUtils::getVec2(offsets.asValueMap());
    } else if (offsets.getType() == Value::Type::VECTOR && !offsets.asValueVector().empty()) {
        const ValueVector& list = offsets.asValueVector();
        // Indexes past the end reuse the last entry: with two offsets, projectile 4 takes entry 1.
        // The list is known not to be empty here, which keeps size() - 1 from wrapping.
        const Value& entry = list[std::min<std::size_t>(static_cast<std::size_t>(index), list.size() - 1)];
        if (entry.getType() == Value::Type::MAP) start += BQUtils::getVec2(entry.asValueMap());
    }
    const Vec2 impact = scene->getPathNodePosition(path.pathIndex, path.subPathIndex, node);
    BQCommonObjectTrace::recordAt(this, "shot", impact);
    // The bullet is aimed at the fixed impact point, not at the unit the cluster was launched for.
    BQBullet* bullet =
        BQBulletFactory::getInstance()->create(_projectile, start, BQTarget::create(impact, false), this, _level);
    if (bullet != nullptr) scene->addToTop(bullet, 0);
}
