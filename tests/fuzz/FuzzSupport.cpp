/*
 * Gives the harnesses one prepared engine per process, a scratch folder for their files and a way
 * to release pooled objects after an input. setUpEngine may be called for each input: the basic
 * setup happens on the first call, and the GL context on the first call that asks for it. setQuiet
 * has to come before that first call to have an effect. The scratch folder is made when first
 * asked for and removed at exit.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/HeadlessGLContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>
#include <new>

namespace bqfuzz {

namespace {

// The exit handler needs this copy. The static in scratchFolder() is complete only after the
// handler is registered, so at exit it is destroyed before the handler runs.
std::string s_scratch;

void removeScratch()
{
    // With an error code, a failed removal does not throw during exit.
    std::error_code ignored;
    if (!s_scratch.empty()) std::filesystem::remove_all(s_scratch, ignored);
}

// A folder of this process under the temporary folder, removed when the process exits.
std::string makeScratch()
{
    const std::string pattern = (std::filesystem::temp_directory_path() / "bq-fuzz-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero
    // byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    if (made == nullptr) {
        std::fprintf(stderr, "fuzz: no scratch folder\n");
        std::abort();
    }
    s_scratch = std::string(made) + "/";
    std::atexit(removeScratch);
    return s_scratch;
}

bool s_quiet = false;

} // namespace

void setQuiet(bool quiet)
{
    s_quiet = quiet;
}

const std::string& scratchFolder()
{
    static const std::string folder = makeScratch();
    return folder;
}

void setUpEngine(bool gl)
{
    static bool engineReady = false;
    static engine::HeadlessGLContext* context = nullptr;
    // Stands before the engineReady check, so a process that began without GL can still get a
    // context later.
    if (gl && context == nullptr) {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Kept for the process: the driver is not unloaded between inputs.
        context = new (std::nothrow) engine::HeadlessGLContext();
        if (context == nullptr || !context->init(64, 64)) {
            std::fprintf(stderr, "fuzz: no headless GL context\n");
            std::abort();
        }
        engine::Configuration::getInstance()->gatherGPUInfo();
    }
    if (engineReady) return;
    engineReady = true;
    if (s_quiet) {
        // Only standard output is silenced; the harnesses report failures on stderr.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
    }
    const std::string& scratch = scratchFolder();
    ::mkdir((scratch + "assets").c_str(), 0700);
    ::mkdir((scratch + "writable").c_str(), 0700);
    setenv("XDG_CACHE_HOME", (scratch + "cache").c_str(), 1);
    engine::FileUtilsLinux::setResourceRoot(scratch + "assets/");
    engine::FileUtils::getInstance()->setWritablePath(scratch + "writable/");
    engine::Director::getInstance();
}

// Replaces any earlier file of that name. The path is returned even if the file could not be
// opened, and folders within the name must already exist.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = scratchFolder() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

void drainPool()
{
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace bqfuzz
