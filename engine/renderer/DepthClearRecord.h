// engine::DepthClearRecord: what the engine knows its depth buffer holds since its last full clear, so that the
// camera's depth brush can leave out a draw that would write the very value already there.
#pragma once

namespace engine {

class DepthClearRecord {
public:
    // Right after a glClear that named the depth buffer: remembers the bound framebuffer and the clear depth when
    // the clear reached the whole depth buffer (depth writes on, no scissor); a partial clear forgets.
    static void noteClear();
    // Before anything that may write depth: forgets. The renderer calls it for every pass over its commands;
    // drawing into the engine's framebuffers outside the renderer must call it too.
    static void noteDrawing();
    // Whether the bound framebuffer's depth buffer is known to hold the far end of the depth range everywhere.
    static bool holdsFarPlane();
};

} // namespace engine
