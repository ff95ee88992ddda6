// BQSkillDragonKingBossMove ("dragon_king_boss_move"): the sea dragon dives, moves "nodes_move" nodes ahead
// onto another sub-path of its path while a body object shows where it went down, and emerges there. A dive
// past "node_limit" loses the level. Asleep until the fight starts.
#pragma once

#include "game/app/bqDataPath.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQGameObject;

class BQSkillDragonKingBossMove : public BQSkillUnitAnimation {
public:
    static constexpr const char* kBodyAnimations = "dragon_king_boss_body_animations.plist";
    static constexpr int kPath = 5;
    static constexpr int kSubPaths = 3;
    static constexpr int kLivesLost = 20;
    static constexpr float kDiveSoundDelay = 0.3f;
    static constexpr float kSoundFade = 0.2f;

    ~BQSkillDragonKingBossMove() override;

    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The diving animation; the boss untargetable and rid of its modifiers.
    void start() override;
    // The boss targetable again.
    void finish() override;
    // Moves the hidden boss ahead, or loses the level past the limit.
    void execAction() override;
    // The body object cleaned up when the boss dies under water.
    bool onDeath(bool byAttack) override;
    // The submerged phase: the body loops where the boss went down, the boss emerges after "loop_duration".
    void playEndAnimation() override;
    // Emerging.
    void playFinalAnimation(std::string name) override;
    void endBodyLoop();

    const bqDataPath& getPathData() const { return _pathData; }
    // Null once the level removed it.
    BQGameObject* getBody() const;
    bool isSubmerged() const { return _submerged; }

private:
    bqDataPath _pathData;
    // Owned by the entities layer; the reference only keeps the pointer valid.
    BQGameObject* _body = nullptr;
    bool _submerged = false;
    int _nodesMove = 0;
    int _nodeLimit = 0;
    float _bodyLoopDuration = 0.0f;
};
