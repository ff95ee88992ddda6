// engine::fileURL: the file: URL of a local path, for the views over the GL view that load local files.
#pragma once

#include <string>

namespace engine {

// An absolute "file://" URL: a relative path is taken from the working folder, "." and ".." steps are resolved
// by name, and every byte outside the path characters of a URL is percent-encoded.
std::string fileURL(const std::string& path);

} // namespace engine
