#include "engine/platform/linux/FileURL.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {

namespace {

std::string workingFolder()
{
    std::vector<char> buffer(4096);
    // Falls back to the root when the folder can't be read or doesn't fit the buffer.
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string("/");
}

// "/a/./b/../c//d" → "/a/c/d"; a ".." above the root stays at the root.
std::string normalised(const std::string& absolute)
{
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string step = absolute.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& step : steps) path += "/" + step;
    return path.empty() ? "/" : path;
}

// strchr also finds the closing zero of its list, so the caller has to rule out a zero byte first.
bool keptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-._~!$&'()*+,=:@/", c) != nullptr;
}

} // namespace

std::string fileURL(const std::string& path)
{
    // An empty path yields the working folder itself.
    const std::string absolute = normalised(!path.empty() && path[0] == '/' ? path : workingFolder() + "/" + path);
    std::string url = "file://";
    for (const unsigned char c : absolute) {
        if (c != 0 && keptAsIs(c)) {
            url += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the closing zero. Escaping goes byte by byte: a
            // space gives %20, "é" gives %C3%A9.
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

} // namespace engine
