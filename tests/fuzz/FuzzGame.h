// What the game's harnesses share: the sample content as the asset root and a save folder of their own.
#pragma once

#include <string>

namespace bqfuzz {

// Once per process: the engine (setUpEngine without GL), the committed sample content as the asset root with
// the game's search paths, and BQ7_WRITABLE_DIR naming gameFolder() + "save/".
void setUpGame();
// The game harnesses' folder under the scratch folder, ending in "/".
std::string gameFolder();

} // namespace bqfuzz
