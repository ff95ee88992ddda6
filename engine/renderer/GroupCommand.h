// engine::GroupCommand: a render command standing for a whole render queue of its own, and the manager of those queue ids.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {

class GroupCommandManager : public Ref {
public:
    // Fresh queues come from the function, normally the owning renderer's createRenderQueue.
    explicit GroupCommandManager(std::function<int()> createRenderQueue);
    ~GroupCommandManager() override;

    // The last released id, or a new queue when none is free.
    int getGroupID();
    // Puts the id on the free list; it is not checked to be in use.
    void releaseGroupID(int groupID);

    // Whether the id is handed out now.
    bool isInUse(int groupID) const;

private:
    std::function<int()> _createRenderQueue;
    std::unordered_map<int32_t, bool> _groupMapping;
    std::vector<int32_t> _unusedIDs;
};

class GroupCommand : public RenderCommand {
public:
    // Takes a queue id from the director's renderer (-1 while there is none).
    GroupCommand();
    // Takes its queue ids from the given manager (retained).
    explicit GroupCommand(GroupCommandManager* manager);
    // Gives the queue id back.
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the global order and trades the queue id in for one from the manager (usually the same).
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

private:
    GroupCommandManager* _manager = nullptr;
    int _renderQueueID = -1;
};

} // namespace engine
