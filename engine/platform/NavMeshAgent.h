// engine::NavMeshAgent: a node component that ties its owner to one agent of a navigation mesh's crowd.
#pragma once

#include "engine/foundation/Vec3.h"
#include "engine/scene/Component.h"

#include <functional>

class dtCrowd;
class dtNavMeshQuery;
struct dtCrowdAgent;

namespace engine {

struct NavMeshAgentParam {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 0.6f * 12.0f;
    float pathOptimizationRange = 0.6f * 30.0f;
    float separationWeight = 2.0f;
    unsigned char updateFlags = 0x01 | 0x02 | 0x04 | 0x08 | 0x10; // every steering feature
    unsigned char obstacleAvoidanceType = 3;
    unsigned char queryFilterType = 0;
};

class NavMeshAgent : public Component {
public:
    enum SyncFlag { NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_AGENT = 3 };
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTimeAfterMove)>;

    static NavMeshAgent* create(const NavMeshAgentParam& param);

    bool initWithParam(const NavMeshAgentParam& param);

    // Called by the navigation mesh around the crowd's update.
    void preUpdate(float delta);
    void postUpdate(float delta);
    // Owner's world position (and changed parameters) into the crowd agent.
    void syncToAgent();
    // Crowd agent's position, state and heading onto the owner.
    void syncToNode();

    // Asks the crowd, at the next update, to move the agent to the nearest polygon of the destination.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    // Replaces the parameters; the crowd agent takes them at the next node-to-agent sync.
    void setParam(const NavMeshAgentParam& param);
    const NavMeshAgentParam& getParam() const { return _param; }
    float getRadius() const { return _param.radius; }
    float getHeight() const { return _param.height; }

    void setSyncFlag(int flag) { _syncFlag = flag; }
    int getSyncFlag() const { return _syncFlag; }
    void setAutoOrientation(bool enabled) { _autoOrientation = enabled; }
    void setOrientationRefAxes(const Vec3& axis) { _rotRefAxes = axis; }
    unsigned char getState() const { return _state; }
    bool isMoveRequested() const { return _needMove; }
    float getTotalTimeAfterMove() const { return _totalTimeAfterMove; }
    // -1 while the agent is not in a crowd.
    int getAgentId() const { return _agentID; }
    // The crowd agent's position; zero while the agent is not in a crowd.
    Vec3 getCurrentPosition() const;
    Vec3 getCurrentVelocity() const;

    // The navigation mesh attaches and detaches the agent with these.
    void setCrowd(dtCrowd* crowd, int agentId);
    void setNavMeshQuery(dtNavMeshQuery* query) { _navMeshQuery = query; }
    // Library parameters from the component's.
    void fillCrowdParams(void* dtParams) const;

protected:
    NavMeshAgent();

private:
    const dtCrowdAgent* crowdAgent() const;

    MoveCallback _moveCallback;
    NavMeshAgentParam _param;
    int _syncFlag = NODE_AND_AGENT;
    Vec3 _origination;
    Vec3 _rotRefAxes = Vec3(0.0f, 0.0f, -1.0f);
    unsigned char _state = 0;
    bool _autoOrientation = true;
    int _agentID = -1;
    // The crowd takes the parameters when the agent joins it; setParam marks them changed.
    bool _needUpdateAgent = false;
    bool _needMove = false;
    float _totalTimeAfterMove = 0.0f;
    dtCrowd* _crowd = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
};

} // namespace engine
