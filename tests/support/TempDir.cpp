/*
 * Gives a test a directory of its own under the system's temporary path, and environment variables
 * that point into it. TempDir creates the directory and removes it with its contents when
 * destroyed. ScopedHome saves four variables, redirects them, and restores them in its destructor.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace bqtest {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs this writable string.
    std::string pattern = (fs::temp_directory_path() / "bqtest-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    _path = made ? std::string(made) + "/" : std::string();
    if (_path.empty()) std::abort();
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(_path, ec);
}

std::string TempDir::file(const std::string& relative) const {
    // An absolute argument would replace _path here, so callers pass relative ones.
    fs::path full = fs::path(_path) / relative;
    std::error_code ec;
    fs::create_directories(full.parent_path(), ec);
    return full.string();
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    std::string full = file(relative);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string TempDir::read(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScopedHome::ScopedHome()
    : _saved{{"HOME", false, {}}, {"XDG_DATA_HOME", false, {}}, {"XDG_CACHE_HOME", false, {}},
             {"XDG_CONFIG_HOME", false, {}}} {
    for (auto& s : _saved) {
        const char* v = std::getenv(s.name);
        // Keeps an unset variable apart from one set to an empty text, so that the destructor
        // unsets only the former.
        s.had = v != nullptr;
        if (v) s.value = v;
    }
    setenv("HOME", _dir.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (_dir.path() + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (_dir.path() + "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (_dir.path() + "config").c_str(), 1);
}

ScopedHome::~ScopedHome() {
    for (auto& s : _saved) {
        if (s.had) setenv(s.name, s.value.c_str(), 1);
        else unsetenv(s.name);
    }
}

} // namespace bqtest
