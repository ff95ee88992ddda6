// engine::engineVersion: the engine's version text, as the configuration and the debug console show it.
#pragma once

namespace engine {

// Always "engine-3.17".
const char* engineVersion();

} // namespace engine
