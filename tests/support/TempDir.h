// A fresh folder per test under the system's temporary folder, removed with everything in it afterwards.
#pragma once

#include <string>

namespace bqtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path, always ending in "/".
    const std::string& path() const { return _path; }
    // path() + relative, with the parent folders created.
    std::string file(const std::string& relative) const;
    // Writes bytes to path() + relative (parents created); returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;
    static std::string read(const std::string& fullPath);

private:
    std::string _path;
};

// Points HOME and XDG_DATA_HOME/XDG_CACHE_HOME/XDG_CONFIG_HOME into a TempDir for the test's life,
// restoring the old values afterwards, so nothing a test writes reaches the real user folders.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    const TempDir& dir() const { return _dir; }
    std::string dataHome() const { return _dir.path() + "data/"; }

private:
    TempDir _dir;
    struct Saved { const char* name; bool had; std::string value; };
    Saved _saved[4];
};

} // namespace bqtest
