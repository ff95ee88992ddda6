// BQCOCluster: an animated effect that, on creation, fires a row of projectiles at stretches of the path
// around where its target will be, each after a short random delay.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/objects/BQCOWithAnimation.h"

class BQCOCluster : public BQCOWithAnimation {
public:
    // The animated effect's init, then the "cluster" settings and the launch. Without "cluster", its
    // "proyectile" or a target walking a path it fires nothing, logged.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // One projectile per impact node, centred on the node the target will reach; the row stops at the first
    // illegal node.
    void launch();
    // The projectile of the index from the cluster (plus its "cluster_positions" entry) to the node.
    void drop(bqDataPath path, int node, int index);

    int getQuantity() const { return _quantity; }
    int getNodeSpacing() const { return _nodeSpacing; }

private:
    int _quantity = 0;
    int _nodeSpacing = 0;
    engine::ValueMap _projectile;
    float _delayMin = 0.0f;
    float _delayMax = 0.25f;
};
