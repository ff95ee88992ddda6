/*
 * Keeps a scene node and one agent of a Detour crowd in step. A step runs as preUpdate, the
 * crowd's own update, then postUpdate: the first pushes the node's world position and changed
 * parameters into the crowd and sends a pending move, the last copies the simulated position,
 * state and heading back. A move can be sent only once setCrowd has given a crowd and id and
 * setNavMeshQuery a query; until then it stays pending.
 */
#include "engine/platform/NavMeshAgent.h"

#include "engine/foundation/Mat4.h"
#include "engine/foundation/Quaternion.h"
#include "engine/scene/Node.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// Same value as Detour's DT_CROWDAGENT_STATE_OFFMESH; 1 is walking and 0 is invalid.
constexpr unsigned char kStateOffMesh = 2;
// Below this speed on every axis the heading is left alone, so a halted agent does not spin.
constexpr float kMinOrientationSpeed = 0.3f;

Vec3 worldPosition(const Node* node)
{
    // Elements 12 to 14 hold the translation of a column-major matrix.
    const Mat4 world = node->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

} // namespace

NavMeshAgent::NavMeshAgent() = default;

// The result is autoreleased, so a caller that keeps it must retain it.
NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParam& param)
{
    NavMeshAgent* agent = new (std::nothrow) NavMeshAgent();
    if (agent != nullptr && agent->initWithParam(param)) {
        agent->autorelease();
        return agent;
    }
    delete agent;
    return nullptr;
}

bool NavMeshAgent::initWithParam(const NavMeshAgentParam& param)
{
    _param = param;
    setName("NavMeshAgent");
    return true;
}

void NavMeshAgent::setCrowd(dtCrowd* crowd, int agentId)
{
    _crowd = crowd;
    // A null crowd forces the id to -1, so a stale index cannot outlive the detachment.
    _agentID = crowd != nullptr ? agentId : -1;
}

const dtCrowdAgent* NavMeshAgent::crowdAgent() const
{
    if (_crowd == nullptr || _agentID < 0) return nullptr;
    return _crowd->getAgent(_agentID);
}

void NavMeshAgent::fillCrowdParams(void* dtParams) const
{
    // The argument must point to a dtCrowdAgentParams.
    auto* params = static_cast<dtCrowdAgentParams*>(dtParams);
    *params = dtCrowdAgentParams();
    params->radius = _param.radius;
    params->height = _param.height;
    params->maxAcceleration = _param.maxAcceleration;
    params->maxSpeed = _param.maxSpeed;
    params->collisionQueryRange = _param.collisionQueryRange;
    params->pathOptimizationRange = _param.pathOptimizationRange;
    params->separationWeight = _param.separationWeight;
    params->updateFlags = _param.updateFlags;
    params->obstacleAvoidanceType = _param.obstacleAvoidanceType;
    params->queryFilterType = _param.queryFilterType;
    // A plain back pointer that adds no reference to the component.
    params->userData = const_cast<NavMeshAgent*>(this);
}

void NavMeshAgent::setParam(const NavMeshAgentParam& param)
{
    _param = param;
    _needUpdateAgent = true;
}

// Only records the request, so a second call before the next preUpdate replaces the first
// destination and callback.
void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback)
{
    _origination = destination;
    _moveCallback = callback;
    _needMove = true;
}

void NavMeshAgent::preUpdate(float delta)
{
    if (_state != 0) {
        _totalTimeAfterMove += delta;
        // Runs before the request check below, so a move() made inside the callback can be sent in
        // this same call.
        if (_moveCallback) _moveCallback(this, _totalTimeAfterMove);
    }
    if ((_syncFlag & NODE_TO_AGENT) != 0) syncToAgent();
    // A move requested on an off-mesh link waits until the agent is back on the mesh.
    if (_needMove && _crowd != nullptr && _navMeshQuery != nullptr && _agentID >= 0 && _state != kStateOffMesh) {
        _state = 1;
        _totalTimeAfterMove = 0.0f;
        const dtQueryFilter* filter = _crowd->getFilter(_param.queryFilterType);
        const float target[3] = {_origination.x, _origination.y, _origination.z};
        dtPolyRef ref = 0;
        float nearest[3] = {0.0f, 0.0f, 0.0f};
        // The crowd needs a polygon and a point on it, so the destination is snapped using the
        // filter of the agent's own query type.
        _navMeshQuery->findNearestPoly(target, _crowd->getQueryExtents(), filter, &ref, nearest);
        _crowd->requestMoveTarget(_agentID, ref, nearest);
        _needMove = false;
    }
}

void NavMeshAgent::postUpdate(float /*delta*/)
{
    if ((_syncFlag & AGENT_TO_NODE) != 0) syncToNode();
}

void NavMeshAgent::syncToAgent()
{
    if (_owner == nullptr || _crowd == nullptr || _agentID < 0) return;
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentID);
    const Vec3 position = worldPosition(_owner);
    // Moving the node between steps therefore relocates the agent, while an untouched node hands
    // back the position syncToNode gave it.
    agent->npos[0] = position.x;
    agent->npos[1] = position.y;
    agent->npos[2] = position.z;
    if (_needUpdateAgent) {
        dtCrowdAgentParams params;
        fillCrowdParams(&params);
        _crowd->updateAgentParameters(_agentID, &params);
        agent->state = _state;
        _needUpdateAgent = false;
    }
}

void NavMeshAgent::syncToNode()
{
    const dtCrowdAgent* agent = crowdAgent();
    if (_owner == nullptr || agent == nullptr) return;
    Vec3 position(agent->npos[0], agent->npos[1], agent->npos[2]);
    Node* parent = _owner->getParent();
    // Stays as constructed when there is no parent, and must then act as identity for the
    // direction transforms below.
    Mat4 parentInverse;
    if (parent != nullptr) {
        parentInverse = parent->getWorldToNodeTransform();
        parentInverse.transformVector(position.x, position.y, position.z, 1.0f, &position);
    }
    _owner->setPosition3D(position);
    // Position and state are copied before the heading checks, so a halted agent still gets them;
    // preUpdate reads this state in the next step.
    _state = agent->state;
    if (!_autoOrientation) return;
    const float* vel = agent->vel;
    // Tested per axis, not by length: (0.25, 0, 0.25) has speed 0.35 yet keeps the old heading.
    if (std::fabs(vel[0]) <= kMinOrientationSpeed && std::fabs(vel[1]) <= kMinOrientationSpeed &&
        std::fabs(vel[2]) <= kMinOrientationSpeed)
        return;
    Vec3 axis = _rotRefAxes.getNormalized();
    Vec3 direction(vel[0], vel[1], vel[2]);
    parentInverse.transformVector(axis, &axis);
    parentInverse.transformVector(direction, &direction);
    // Normalized after the transform because a scaled parent changes lengths, and the dot product
    // below must be a cosine.
    axis.normalize();
    direction.normalize();
    Vec3 rotationAxis;
    Vec3::cross(axis, direction, &rotationAxis);
    // Clamped because rounding can push the dot product just past 1, where acos gives NaN. With
    // axis (0, 0, -1) and velocity (3, 0, 0) the cross product is (0, -1, 0) and the angle a
    // quarter turn.
    const float angle = std::acos(std::max(-1.0f, std::min(1.0f, axis.dot(direction))));
    _owner->setRotationQuat(Quaternion(rotationAxis, angle));
}

Vec3 NavMeshAgent::getCurrentPosition() const
{
    const dtCrowdAgent* agent = crowdAgent();
    return agent != nullptr ? Vec3(agent->npos[0], agent->npos[1], agent->npos[2]) : Vec3();
}

Vec3 NavMeshAgent::getCurrentVelocity() const
{
    const dtCrowdAgent* agent = crowdAgent();
    return agent != nullptr ? Vec3(agent->vel[0], agent->vel[1], agent->vel[2]) : Vec3();
}

} // namespace engine
