#pragma once

#include <fstream>
#include <string>

namespace bqtest {

// Whether a file whose path holds the text is mapped into this process: a library loaded, for one.
inline bool isMapped(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

} // namespace bqtest
