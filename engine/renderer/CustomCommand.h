// engine::CustomCommand: a render command whose drawing is a stored function that the renderer calls in order.
#pragma once

#include "engine/renderer/RenderCommand.h"

#include <functional>

namespace engine {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    using RenderCommand::init;
    // Sets only the global order; 3D and depth stay as they are.
    void init(float globalOrder);

    // Calls func when it is set.
    void execute();

    // Set directly by the owner, usually to one of its member functions.
    std::function<void()> func;
};

} // namespace engine
