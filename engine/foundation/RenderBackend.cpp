/*
 * Keeps the process-wide choice of back end and hands out object names to match it.
 */
#include "engine/foundation/RenderBackend.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<RenderBackend::Kind> s_kind{RenderBackend::Kind::GL};
// Never 0, which GL keeps for "no object".
std::atomic<GLuint> s_lastName{0};

} // namespace

void RenderBackend::set(Kind kind)
{
    s_kind = kind;
}

RenderBackend::Kind RenderBackend::get()
{
    return s_kind.load(std::memory_order_relaxed);
}

void RenderBackend::generate(void (*generator)(GLsizei, GLuint*), GLsizei count, GLuint* names)
{
    if (get() == Kind::GL) {
        generator(count, names);
        return;
    }
    // One counter serves all kinds of objects; a first request for 3 names gives 1, 2, 3.
    for (GLsizei i = 0; i < count; ++i) names[i] = ++s_lastName;
}

} // namespace engine
