// A store's record that the saves on their way share: a save takes the records as they are, without a copy, and
// turns them into its map on the save's writer.
#pragma once

#include "engine/foundation/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Records under their keys in the save, as they are when taken.
using Snapshot = std::vector<std::pair<std::string, std::shared_ptr<const engine::ValueMap>>>;

// The snapshot's map, built when called (on any thread): each record copied under its key.
inline std::function<engine::ValueMap()> later(Snapshot records)
{
    return [records = std::move(records)] {
        engine::ValueMap data;
        data.reserve(records.size());
        for (const auto& record : records) data[record.first] = engine::Value(*record.second);
        return data;
    };
}

} // namespace BQSharedRecord
