// BQSharedSettings: a settings map that objects made from one description share until one of them changes
// its own; the first change gives that object a copy of its own, which the others never see.
#pragma once

#include "engine/foundation/Value.h"

#include <memory>
#include <string>

class BQSharedSettings {
public:
    BQSharedSettings() = default;
    // Shares a copy of the other's map, or the very map while the other has not changed its own.
    BQSharedSettings(const BQSharedSettings& other);
    BQSharedSettings& operator=(const BQSharedSettings& other);
    BQSharedSettings(BQSharedSettings&& other) noexcept;
    BQSharedSettings& operator=(BQSharedSettings&& other) noexcept;
    // Takes the map as its own (no copy).
    BQSharedSettings& operator=(engine::ValueMap map);

    // Shares the map read-only: nothing is copied until a change.
    void share(std::shared_ptr<const engine::ValueMap> map);
    // The map to hand on to another sharer: the same one while unchanged, else a copy of this one's own.
    std::shared_ptr<const engine::ValueMap> shared() const;
    // A map inside this one to hand on the same way: shared along with this one while unchanged, else a copy.
    std::shared_ptr<const engine::ValueMap> sharedPart(const engine::ValueMap& part) const;

    const engine::ValueMap& get() const { return _map != nullptr ? *_map : engine::ValueMapNull; }
    operator const engine::ValueMap&() const { return get(); }
    // This object's own map, copied from the shared one first; references got from get() before stay valid
    // but show the map as it was.
    engine::ValueMap& edit();
    bool isShared() const { return _own == nullptr; }

    // Reading, as on the map.
    const engine::Value& at(const std::string& key) const { return get().at(key); }
    engine::ValueMap::size_type count(const std::string& key) const { return get().count(key); }
    engine::ValueMap::const_iterator find(const std::string& key) const { return get().find(key); }
    engine::ValueMap::const_iterator begin() const { return get().begin(); }
    engine::ValueMap::const_iterator end() const { return get().end(); }
    bool empty() const { return get().empty(); }
    engine::ValueMap::size_type size() const { return get().size(); }

    // Changing, which makes the map this object's own.
    engine::Value& operator[](const std::string& key) { return edit()[key]; }
    engine::ValueMap::size_type erase(const std::string& key) { return edit().erase(key); }

private:
    std::shared_ptr<const engine::ValueMap> _map;
    // The same map when it is this object's own (nobody else holds it); null while shared.
    engine::ValueMap* _own = nullptr;
};
