/*
 * Implements copy-on-write for a settings map. _map holds the map in either state, while _own
 * points to the same map only when it may be changed in place. Sharing drops _own, and edit brings
 * it back by copying the map first.
 */
#include "game/gameplay/BQSharedSettings.h"

#include <utility>

using engine::ValueMap;

BQSharedSettings::BQSharedSettings(const BQSharedSettings& other) : _map(other.shared())
{
}

BQSharedSettings& BQSharedSettings::operator=(const BQSharedSettings& other)
{
    if (this != &other) share(other.shared());
    return *this;
}

BQSharedSettings::BQSharedSettings(BQSharedSettings&& other) noexcept
    : _map(std::move(other._map)), _own(std::exchange(other._own, nullptr))
{
}

BQSharedSettings& BQSharedSettings::operator=(BQSharedSettings&& other) noexcept
{
    if (this != &other) {
        _map = std::move(other._map);
        // The source loses its _own along with its map, so a later edit on it starts a fresh map
        // instead of writing into this one.
        _own = std::exchange(other._own, nullptr);
    }
    return *this;
}

BQSharedSettings& BQSharedSettings::operator=(ValueMap map)
{
    auto own = std::make_shared<ValueMap>(std::move(map));
    // Taken before the move below, which leaves the local pointer empty.
    _own = own.get();
    _map = std::move(own);
    return *this;
}

void BQSharedSettings::share(std::shared_ptr<const ValueMap> map)
{
    _map = std::move(map);
    _own = nullptr;
}

std::shared_ptr<const ValueMap> BQSharedSettings::shared() const
{
    // An own map changes in place, so a sharer gets a copy of it.
    if (_own != nullptr) return std::make_shared<const ValueMap>(*_own);
    return _map;
}

std::shared_ptr<const ValueMap> BQSharedSettings::sharedPart(const ValueMap& part) const
{
    // The aliasing pointer refers to the part but keeps the whole map alive, so the part must lie
    // inside this map.
    if (_own == nullptr && _map != nullptr) return std::shared_ptr<const ValueMap>(_map, &part);
    return std::make_shared<const ValueMap>(part);
}

ValueMap& BQSharedSettings::edit()
{
    if (_own == nullptr) {
        auto own = _map != nullptr ? std::make_shared<ValueMap>(*_map) : std::make_shared<ValueMap>();
        _own = own.get();
        _map = std::move(own);
    }
    return *_own;
}
