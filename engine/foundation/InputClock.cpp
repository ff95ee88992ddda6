/*
 * Keeps one replaceable clock for the whole program: reads call the installed function, or take
 * the system time when none is set.
 */
#include "engine/foundation/InputClock.h"

#include "engine/foundation/StringUtils.h"

#include <utility>

namespace engine {

namespace {

std::function<long long()>& clock()
{
    // Built on first use, so even early callers find it ready.
    static std::function<long long()> s_clock;
    return s_clock;
}

} // namespace

long long InputClock::nowMilliseconds()
{
    const auto& current = clock();
    return current ? current() : utils::getTimeInMilliseconds();
}

void InputClock::set(std::function<long long()> newClock)
{
    clock() = std::move(newClock);
}

bool InputClock::isSet()
{
    return static_cast<bool>(clock());
}

} // namespace engine
