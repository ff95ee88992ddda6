// A dynamic_cast that remembers its answer per most-derived type. The cast walks the class tree of its object
// every time, which in a loop over every node or action of a frame costs more than the loop's own work; the few
// types met there are asked once each.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

// For a From that is never a repeated (non-virtual) base of the types cast: the place of To in an object, seen
// from its From, is then fixed by the object's most-derived type.
template <typename To, typename From>
To* castByType(From* from)
{
    if (from == nullptr) return nullptr;
    struct Known {
        const std::type_info* type;
        bool is;
        std::ptrdiff_t offset;
    };
    // One list per thread: each type is met once per thread, and no thread waits on another.
    thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(*from);
    auto* bytes = reinterpret_cast<char*>(const_cast<std::remove_cv_t<From>*>(from));
    for (const Known& entry : known) {
        if (entry.type != type) continue;
        return entry.is ? reinterpret_cast<To*>(bytes + entry.offset) : nullptr;
    }
    To* to = dynamic_cast<To*>(from);
    const std::ptrdiff_t offset =
        to == nullptr ? 0 : reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(bytes);
    known.push_back(Known{type, to != nullptr, offset});
    return to;
}

}  // namespace engine
