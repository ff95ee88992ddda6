/*
 * Maps string keys to shader programs and compiles a registered one only when it is first looked
 * up. A key sits in at most one of two maps: _pending says what to build, _programs holds the
 * outcome, on which the cache owns a reference. getGLProgram moves a key from the first to the
 * second through build, which hands built-in types to loadDefaultGLProgram and compiles other
 * entries from their own sources. When "config_file_loaded" fires, the lit programs already built
 * are rebuilt inside the same objects, so that new light limits reach them.
 */
#include "engine/renderer/GLProgramCache.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/BuiltinShaders.h"
#include "engine/renderer/GLProgram.h"

#include <cstdio>
#include <new>
#include <utility>

namespace engine {

namespace {

// Holds the construction reference made in getInstance; destroyInstance gives it back.
GLProgramCache* s_sharedCache = nullptr;

// What goes in front of a built-in program's two sources.
enum class Prefix { NONE, LIGHTS, LIGHTS_AND_NORMAL_MAPPING };

struct BuiltinProgram {
    // Keys must differ between entries: registration uses emplace, which ignores a second entry
    // under a key already pending.
    const char* key;
    // Both sources are appended to a std::string, so they must be non-null, null-terminated text.
    const char* vertex;
    const char* fragment;
    // Lets two programs share sources and differ only by defines. Types 21 and 23 name the same
    // vertex and fragment text, and only the extra define of LIGHTS_AND_NORMAL_MAPPING makes 23
    // the bumped one.
    Prefix prefix;
};

// Index of the SHADER_NAME_POSITION_U_COLOR entry in the table below. It must follow that entry if
// the table is reordered, because loadDefaultGLProgram gives this type alone an explicit attribute
// binding.
constexpr int kPositionUColorType = 10;

// Indexed by type.
const BuiltinProgram kBuiltinPrograms[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::POSITION_TEXTURE_COLOR_NO_MVP_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_COLOR, shaders::POSITION_COLOR_VERT, shaders::POSITION_COLOR_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE, shaders::POSITION_COLOR_TEX_AS_POINTSIZE_VERT,
     shaders::POSITION_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::POSITION_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, shaders::POSITION_TEXTURE_VERT, shaders::POSITION_TEXTURE_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, shaders::POSITION_TEXTURE_VERT,
     shaders::POSITION_TEXTURE_U_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::POSITION_TEXTURE_A8_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, shaders::POSITION_U_COLOR_VERT, shaders::POSITION_COLOR_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, shaders::POSITION_LENGTH_TEXTURE_COLOR_VERT,
     shaders::POSITION_LENGTH_TEXTURE_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_NORMAL, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::LABEL_DISTANCE_FIELD_NORMAL_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_GLOW, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::LABEL_DISTANCE_FIELD_GLOW_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_UI_GRAY_SCALE, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::UI_GRAY_SCALE_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, shaders::POSITION_TEXTURE_COLOR_VERT, shaders::LABEL_NORMAL_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, shaders::POSITION_TEXTURE_COLOR_VERT, shaders::LABEL_OUTLINE_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_POSITION, shaders::POSITION_TEXTURE_3D_VERT, shaders::COLOR_3D_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_POSITION_TEXTURE, shaders::POSITION_TEXTURE_3D_VERT, shaders::COLOR_TEXTURE_3D_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_SKIN_POSITION_TEXTURE, shaders::SKIN_POSITION_TEXTURE_3D_VERT,
     shaders::COLOR_TEXTURE_3D_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_POSITION_NORMAL, shaders::POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_3D_FRAG, Prefix::LIGHTS},
    {GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE, shaders::POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, Prefix::LIGHTS},
    {GLProgram::SHADER_NAME_3D_SKIN_POSITION_NORMAL_TEXTURE, shaders::SKIN_POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, Prefix::LIGHTS},
    {GLProgram::SHADER_NAME_3D_POSITION_BUMPED_NORMAL_TEXTURE, shaders::POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, Prefix::LIGHTS_AND_NORMAL_MAPPING},
    {GLProgram::SHADER_NAME_3D_SKIN_POSITION_BUMPED_NORMAL_TEXTURE, shaders::SKIN_POSITION_NORMAL_TEXTURE_3D_VERT,
     shaders::COLOR_NORMAL_TEXTURE_3D_FRAG, Prefix::LIGHTS_AND_NORMAL_MAPPING},
    {GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE, shaders::PARTICLE_3D_VERT, shaders::PARTICLE_TEXTURE_3D_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_PARTICLE_COLOR, shaders::PARTICLE_3D_VERT, shaders::PARTICLE_COLOR_3D_FRAG,
     Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_SKYBOX, shaders::SKYBOX_3D_VERT, shaders::SKYBOX_3D_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_3D_TERRAIN, shaders::TERRAIN_3D_VERT, shaders::TERRAIN_3D_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_CAMERA_CLEAR, shaders::CAMERA_CLEAR_VERT, shaders::CAMERA_CLEAR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::ETC1AS_POSITION_TEXTURE_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::ETC1AS_POSITION_TEXTURE_COLOR_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, shaders::POSITION_TEXTURE_COLOR_VERT,
     shaders::ETC1AS_POSITION_TEXTURE_GRAY_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
     shaders::ETC1AS_POSITION_TEXTURE_GRAY_FRAG, Prefix::NONE},
    {GLProgram::SHADER_NAME_LAYER_RADIAL_GRADIENT, shaders::LAYER_RADIAL_GRADIENT_VERT,
     shaders::LAYER_RADIAL_GRADIENT_FRAG, Prefix::NONE},
};

// Also the upper bound that loadDefaultGLProgram checks a type against before indexing the table.
constexpr int kBuiltinProgramCount = static_cast<int>(sizeof(kBuiltinPrograms) / sizeof(kBuiltinPrograms[0]));
// Checks the table only. A new entry also needs its index in kCreationOrder, or it is never
// registered, and one inserted in the middle shifts the indices that kPositionUColorType and
// kLightDependentTypes rely on.
static_assert(kBuiltinProgramCount == 35, "one entry per built-in program type");

// The particle programs are created colour first.
const int kCreationOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                              18, 19, 20, 21, 22, 23, 24, 26, 25, 27, 28, 29, 30, 31, 32, 33, 34};

// The indices whose prefix is not NONE, that is, those whose source text contains the light
// limits. A lit entry left out of this list would keep its old limits after a configuration
// change.
const int kLightDependentTypes[] = {20, 21, 22, 23, 24};

// A preprocessor directive needs a line of its own, so the newlines on both sides separate it from
// the light defines before it and from the shader source after it.
const char* const kNormalMappingDefine = "\n#define USE_NORMAL_MAPPING 1 \n";

} // namespace

// Creates the cache on first use and registers the built-ins through init. The result is null only
// when allocation fails, in which case the next call tries again; a failing init is logged and the
// object is still kept.
GLProgramCache* GLProgramCache::getInstance()
{
    if (s_sharedCache == nullptr) {
        s_sharedCache = new (std::nothrow) GLProgramCache();
        if (s_sharedCache != nullptr && !s_sharedCache->init()) log("GLProgramCache: initialisation failed");
    }
    return s_sharedCache;
}

// Clears the shared pointer before releasing, so nothing that runs during destruction can reach
// the dying cache through it. If someone else retained the cache, the object lives on but is no
// longer the shared one.
void GLProgramCache::destroyInstance()
{
    GLProgramCache* cache = s_sharedCache;
    s_sharedCache = nullptr;
    if (cache != nullptr) cache->release();
}

GLProgramCache::GLProgramCache() { _programs.max_load_factor(1.0f); }

GLProgramCache::~GLProgramCache()
{
    for (auto& entry : _programs) {
        // A null entry is possible, because addGLProgram can store null over a key that is already
        // known.
        if (entry.second != nullptr) entry.second->release();
    }
    // Covers a cache whose last reference is dropped by other means than destroyInstance, which
    // would leave the shared pointer dangling. The comparison keeps a separately constructed cache
    // from clearing the singleton.
    if (s_sharedCache == this) s_sharedCache = nullptr;
}

bool GLProgramCache::init()
{
    loadDefaultGLPrograms();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Without a dispatcher the cache still works, but a configuration change no longer triggers
    // the rebuild of lit programs.
    if (dispatcher != nullptr) {
        // Reaches the cache through the singleton, so a listener outliving a destroyed cache stays harmless.
        auto* listener = EventListenerCustom::create("config_file_loaded", [](EventCustom*) {
            if (s_sharedCache != nullptr) s_sharedCache->reloadDefaultGLProgramsRelativeToLights();
        });
        dispatcher->addEventListenerWithFixedPriority(listener, -1);
    }
    return true;
}

// Compiles nothing; it only queues a type number under each key. Calling it again is harmless:
// keys in _programs are skipped, and emplace leaves a pending entry as it is, including one put
// there by addGLProgramFromSources.
void GLProgramCache::loadDefaultGLPrograms()
{
    for (int type : kCreationOrder) {
        const char* key = kBuiltinPrograms[type].key;
        if (_programs.count(key) == 0) _pending.emplace(key, PendingProgram{type, {}, {}});
    }
}

// Builds the full text of both shaders, compiles, links and then refreshes the uniforms. The
// program must be freshly constructed or reset. On failure it stays with the caller, who has to
// release or remove it: build does the former, the reload the latter.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) const
{
    if (program == nullptr || type < 0 || type >= kBuiltinProgramCount) return false;
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    std::string prefix;
    // Read at build time and not at registration, so a program first looked up after a
    // configuration change gets the new limits directly.
    if (builtin.prefix != Prefix::NONE) prefix = getShaderMacrosForLight();
    if (builtin.prefix == Prefix::LIGHTS_AND_NORMAL_MAPPING) prefix += kNormalMappingDefine;
    // Both stages get the same prefix, so array sizes that depend on the light limits agree
    // between them.
    const std::string vertex = prefix + builtin.vertex;
    const std::string fragment = prefix + builtin.fragment;
    if (!program->initWithByteArrays(vertex.c_str(), fragment.c_str())) {
        log("GLProgramCache: built-in program \"%s\" failed to compile", builtin.key);
        return false;
    }
    // OpenGL applies an attribute binding at the next link, so this has to come before link.
    if (type == kPositionUColorType) program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    if (!program->link()) return false;
    // Uniform locations exist only once the program is linked, hence the place after link.
    program->updateUniforms();
    return true;
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights()
{
    for (int type : kLightDependentTypes) {
        const char* key = kBuiltinPrograms[type].key;
        auto found = _programs.find(key);
        GLProgram* program = found != _programs.end() ? found->second : nullptr;
        // Either still pending or stored as null. A pending one needs nothing here, since its
        // later build reads the current limits.
        if (program == nullptr) continue;
        // The same object is rebuilt, so whoever holds it keeps a valid pointer.
        program->reset();
        // After a failed rebuild the key is in neither map, so later lookups answer null. Other
        // holders keep the object alive through their own references.
        if (!loadDefaultGLProgram(program, type)) removeGLProgram(key);
    }
}

// Looks in the built programs first, then builds a pending one on the spot, so the first lookup of
// a key can cost a full compile and link. The pointer is borrowed from the cache: a caller that
// keeps it beyond the cache's own reference must retain it.
GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto found = _programs.find(key);
    if (found != _programs.end()) return found->second;
    auto foundPending = _pending.find(key);
    if (foundPending == _pending.end()) return nullptr;
    // Moved out before the erase, which destroys the map's entry and would take the sources with
    // it. Erasing before the build is also what makes a failed program a single attempt.
    const PendingProgram pending = std::move(foundPending->second);
    _pending.erase(foundPending);
    // A program that failed to build is not stored: looking it up answers null, without another try.
    const TimingTrace::Span span("program", key);
    GLProgram* program = build(key, pending);
    if (program != nullptr) _programs.emplace(key, program);
    return program;
}

// Returns a program carrying one reference that getGLProgram passes on to the cache. The two
// branches reach that differently: the source branch retains what the factory returned, while the
// built-in branch keeps the reference from construction and must not retain again.
GLProgram* GLProgramCache::build(const std::string& key, const PendingProgram& pending) const
{
    // Negative marks an entry from addGLProgramFromSources; 0 to 34 is an index into the built-in
    // table.
    if (pending.type < 0) {
        GLProgram* program =
            GLProgram::createWithByteArrays(pending.vertexSource.c_str(), pending.fragmentSource.c_str());
        if (program == nullptr) {
            log("GLProgramCache: program \"%s\" failed to build", key.c_str());
            return nullptr;
        }
        program->retain();
        return program;
    }
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) return nullptr;
    if (!loadDefaultGLProgram(program, pending.type)) {
        program->release();
        return nullptr;
    }
    return program;
}

// Has three cases: the key is pending, already stored, or unknown. A null program under a known
// key is stored as null, which makes lookups answer null and, for a pending key, cancels the
// build. A null program under an unknown key changes nothing.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    // A program not built yet counts as stored: it is replaced without ever being compiled.
    if (_pending.erase(key) > 0) {
        if (program != nullptr) program->retain();
        _programs[key] = program;
        return;
    }
    auto found = _programs.find(key);
    if (found != _programs.end()) {
        // Storing the same program again must leave its count alone: releasing it first could
        // destroy it when the cache holds the last reference.
        if (found->second == program) return;
        GLProgram* old = found->second;
        _programs.erase(found);
        if (old != nullptr) old->release();
        if (program != nullptr) program->retain();
        _programs[key] = program;
        return;
    }
    if (program == nullptr) return;
    program->retain();
    _programs[key] = program;
}

// Drops a built program under the key at once, then queues the sources. An entry still pending is
// simply overwritten by the assignment, so the latest sources win.
void GLProgramCache::addGLProgramFromSources(const std::string& key, std::string vertexSource,
                                             std::string fragmentSource)
{
    removeGLProgram(key);
    _pending[key] = PendingProgram{-1, std::move(vertexSource), std::move(fragmentSource)};
}

// Works on built programs only and leaves a pending entry untouched. The entry is erased before
// the release, so the map never holds a pointer to a destroyed program.
void GLProgramCache::removeGLProgram(const std::string& key)
{
    auto found = _programs.find(key);
    if (found == _programs.end()) return;
    GLProgram* program = found->second;
    _programs.erase(found);
    if (program != nullptr) program->release();
}

std::string GLProgramCache::getShaderMacrosForLight() const
{
    const Configuration* configuration = Configuration::getInstance();
    char text[256];
    // The fixed text is 98 characters and three 32-bit ints add at most 11 each, so the result
    // reaches 131 at most and fits the buffer untruncated.
    std::snprintf(text, 255,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxDirectionalLightsInShader(), configuration->getMaxPointLightsInShader(),
                  configuration->getMaxSpotLightsInShader());
    return text;
}

} // namespace engine
