// A store's record that the saves on their way share: a save takes the records as they are, without a copy, and
// turns them into its map on the save's writer.
#pragma once

#include "engine/foundation/Value.h"

#include <atomic>
#include <memory>

namespace BQSharedRecord {

// The record to change: copied first while a save still holds it. Once the writer has let go, the acquire pairs
// with its release, so what it read is behind us.
inline engine::ValueMap* own(std::shared_ptr<engine::ValueMap>& record)
{
    if (record.use_count() > 1) {
        record = std::make_shared<engine::ValueMap>(*record);
    } else {
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return record.get();
}

} // namespace BQSharedRecord
