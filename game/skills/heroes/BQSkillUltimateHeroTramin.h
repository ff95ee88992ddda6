// BQSkillUltimateHeroTramin ("ultimate_hero_tramin"): a box drops onto the path node nearest the touched
// point, lands, opens and lets out "total_bombs" walking bombs one every 0.75 s, in six looks that do not
// repeat within a round of six.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

#include <map>
#include <string>
#include <vector>

class BQGameObject;

class BQSkillUltimateHeroTramin : public BQSkillUltimate {
public:
    static constexpr const char* kBombUnit = "hero_tramin_ultimate_bomb";
    static constexpr const char* kBackFrame = "hero_tramin_ultimate_box_back.png";
    static constexpr const char* kLightFrame = "hero_tramin_ultimate_box_light.png";
    // The box falls from this high above the node.
    static constexpr float kDropHeight = 250.0f;
    static constexpr float kBombInterval = 0.75f;
    // The bombs walk to this far beside the box.
    static constexpr float kLaunchSide = 25.0f;
    // The box and its back part stay this long after the last bomb before they fade.
    static constexpr float kBoxAfterBombs = 3.0f;
    static constexpr float kFadeOut = 0.5f;

    // The base init; then "total_bombs" at level + 1 and the six looks.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    void startUltimate() override;
    // The bombs, one every 0.75 s, walking out of the opened box.
    void spawnBombs(BQGameObject* box);
    // A look not used yet in this round of six; a new round once all six are used.
    int pickBombVariant();

    int getTotalBombs() const { return _totalBombs; }
    const std::vector<int>& getUsedVariants() const { return _usedVariants; }
    const std::string& getVariantName(int variant) const { return _variantNames.at(variant); }

private:
    void land(BQGameObject* box);
    void open(BQGameObject* box);
    void spawnBomb(const engine::Vec2& boxPosition, const engine::Vec2& launch);

    int _totalBombs = 0;
    std::vector<int> _usedVariants;
    std::map<int, std::string> _variantNames;
    std::vector<int> _variantPool;
};
