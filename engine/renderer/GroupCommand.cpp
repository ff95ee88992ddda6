/*
 * Hands out render queue ids to group commands and recycles them. A command takes an id from its
 * manager when constructed, trades it in on init and returns it when destroyed. The manager reuses
 * released ids before it asks its creation function for another queue.
 */
#include "engine/renderer/GroupCommand.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/Renderer.h"

#include <utility>

namespace engine {

namespace {
GroupCommandManager* directorGroupCommandManager()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    return renderer == nullptr ? nullptr : renderer->getGroupCommandManager();
}
} // namespace

GroupCommandManager::GroupCommandManager(std::function<int()> createRenderQueue)
    : _createRenderQueue(std::move(createRenderQueue))
{
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    // Stays -1 when no id is free and there is no creation function.
    int groupID = -1;
    if (_unusedIDs.empty()) {
        if (_createRenderQueue) groupID = _createRenderQueue();
    } else {
        // Last in, first out: after releasing 3 and then 5, the next call returns 5.
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

bool GroupCommandManager::isInUse(int groupID) const
{
    auto it = _groupMapping.find(groupID);
    return it != _groupMapping.end() && it->second;
}

GroupCommand::GroupCommand() : GroupCommand(directorGroupCommandManager()) {}

GroupCommand::GroupCommand(GroupCommandManager* manager) : _manager(manager)
{
    _type = Type::GROUP_COMMAND;
    if (_manager == nullptr) return;
    // The manager belongs to the renderer; holding it keeps the id hand-back safe whatever dies first.
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand()
{
    if (_manager == nullptr) return;
    // The id goes back before the reference is dropped, since release may destroy the manager.
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    if (_manager == nullptr) return;
    // Releasing first puts this command's id on top of the free list, so getGroupID takes the same
    // one back.
    _manager->releaseGroupID(_renderQueueID);
    _renderQueueID = _manager->getGroupID();
}

} // namespace engine
