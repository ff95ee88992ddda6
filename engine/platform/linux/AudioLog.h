// The audio classes' own diagnostics: one line on standard output, text given complete with its level prefix.
#pragma once

namespace engine {
namespace experimental {

// Prints like printf and ends the line when the text does not; any thread.
void audioLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace experimental
} // namespace engine
