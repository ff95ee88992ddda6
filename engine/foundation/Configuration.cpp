/*
 * Collects the engine's start-up settings and the GL driver's facts into one string-keyed map,
 * with typed fields beside it for the limits and extension flags. getInstance fills in only the
 * engine keys; until gatherGPUInfo runs, limits read 0 and extension flags false. gatherGPUInfo
 * needs a current GL context unless the null back end is active, in which case fixed answers are
 * used. Both paths set the extension text first and then share storeExtensions, which derives the
 * flags from it.
 */
#include "engine/foundation/Configuration.h"

#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/RenderBackend.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <new>
#include <iterator>
#include <utility>

namespace engine {

namespace {

// Set by getInstance; cleared by destroyInstance, or by the destructor of the object it points to.
Configuration* s_sharedConfiguration = nullptr;

// Not part of core ES 2; a strict ES 2 driver answers GL_INVALID_ENUM for it.
constexpr GLenum kMaxSamples = 0x8D57;

// What Mesa's software driver answers, given by the null back end.
constexpr int kNullMaxTextureSize = 16384;
constexpr int kNullMaxTextureUnits = 32;
constexpr int kNullMaxSamples = 4;

std::string glText(GLenum name)
{
    // glGetString answers null when it fails, and building a std::string from null is undefined,
    // so that case becomes an empty string.
    const GLubyte* text = glGetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// A query the driver rejected leaves its error pending; the next unrelated call would be blamed for it.
void drainGLErrors()
{
    // Each glGetError call reports and clears one error, and several may be pending, hence the
    // loop.
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

Configuration* Configuration::getInstance()
{
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        // The pointer is stored before init runs, so a getInstance call made during init would get
        // this object rather than build a second one.
        if (s_sharedConfiguration != nullptr) s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    Configuration* configuration = s_sharedConfiguration;
    // Cleared before the release, so a getInstance call made while the old object is being torn
    // down never returns it.
    s_sharedConfiguration = nullptr;
    if (configuration != nullptr) configuration->release();
}

// The event may be null if allocation fails, which the destructor allows for.
Configuration::Configuration() : _loadedEvent(new (std::nothrow) EventCustom("config_file_loaded")) {}

Configuration::~Configuration()
{
    if (_loadedEvent != nullptr) _loadedEvent->release();
    // Compared with this because an older configuration may die after a new singleton has been
    // stored; the newer pointer must then survive.
    if (s_sharedConfiguration == this) s_sharedConfiguration = nullptr;
}

bool Configuration::init()
{
    _valueDict["engine.version"] = Value(engineVersion());
    _valueDict["engine.compiled_with_profiler"] = Value(false);
    _valueDict["engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["engine.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    if (RenderBackend::isNull()) {
        gatherNullInfo();
        return;
    }
    _valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(glText(GL_VERSION));

    // Read directly rather than through glText, because a null answer must stay distinct from an
    // empty list: it sets _hasGLExtensions to false, and every lookup then fails.
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    _hasGLExtensions = extensions != nullptr;
    _glExtensions = _hasGLExtensions ? reinterpret_cast<const char*>(extensions) : "";

    storeLimit(GL_MAX_TEXTURE_SIZE, _maxTextureSize, "gl.max_texture_size");
    storeLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, _maxTextureUnits, "gl.max_texture_units");
    storeLimit(kMaxSamples, _maxSamplesAllowed, "gl.max_samples_allowed");
    // Runs after all three limit queries, since the sample query may be rejected; that limit is
    // then stored as 0. Errors left over from earlier calls are discarded too.
    drainGLErrors();

    storeExtensions();
}

// Requires _glExtensions and _hasGLExtensions to be up to date. Running it again overwrites both
// the flags and their map entries.
void Configuration::storeExtensions()
{
    storeExtension("GL_OES_compressed_ETC1_RGB8_texture", _supportsETC1, "gl.supports_ETC1");
    storeExtension("GL_EXT_texture_compression_s3tc", _supportsS3TC, "gl.supports_S3TC");
    storeExtension("GL_AMD_compressed_ATC_texture", _supportsATITC, "gl.supports_ATITC");
    storeExtension("GL_IMG_texture_compression_pvrtc", _supportsPVRTC, "gl.supports_PVRTC");

    // Set without consulting the extension text, so it holds for a real driver and the null back
    // end alike.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);

    storeExtension("GL_IMG_texture_format_BGRA8888", _supportsBGRA8888, "gl.supports_BGRA8888");
    storeExtension("GL_EXT_discard_framebuffer", _supportsDiscardFramebuffer, "gl.supports_discard_framebuffer");
    storeExtension("GL_OES_vertex_array_object", _supportsShareableVAO, "gl.supports_vertex_array_object");
    storeExtension("GL_OES_mapbuffer", _supportsOESMapBuffer, "gl.supports_OES_map_buffer");
    storeExtension("GL_OES_depth24", _supportsOESDepth24, "gl.supports_OES_depth24");
    storeExtension("GL_OES_packed_depth_stencil", _supportsOESPackedDepthStencil,
                   "gl.supports_OES_packed_depth_stencil");
}

void Configuration::gatherNullInfo()
{
    _valueDict["gl.vendor"] = Value("none");
    _valueDict["gl.renderer"] = Value("null");
    _valueDict["gl.version"] = Value("OpenGL ES 2.0 (draws nothing)");
    // The software driver's limits and texture formats, so that an image is taken or refused as with it; none of
    // the extensions with entry points, which would have to be looked up in the driver.
    _glExtensions = "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_s3tc";
    // Without this, checkForGLExtension would refuse even the two names listed above. With it,
    // storeExtensions turns on ETC1, S3TC and NPOT and leaves the other flags false.
    _hasGLExtensions = true;
    const std::pair<int*, const char*> limits[] = {{&_maxTextureSize, "gl.max_texture_size"},
                                                   {&_maxTextureUnits, "gl.max_texture_units"},
                                                   {&_maxSamplesAllowed, "gl.max_samples_allowed"}};
    // Paired by position with limits: the second value, 32, goes to _maxTextureUnits and
    // "gl.max_texture_units". Both lists must keep the same order and length.
    const int values[] = {kNullMaxTextureSize, kNullMaxTextureUnits, kNullMaxSamples};
    for (size_t i = 0; i < std::size(values); ++i) {
        *limits[i].first = values[i];
        _valueDict[limits[i].second] = Value(values[i]);
    }
    storeExtensions();
}

void Configuration::storeLimit(unsigned int glName, int& field, const char* key)
{
    // A rejected query writes nothing, so the field must not keep an older answer.
    GLint value = 0;
    glGetIntegerv(glName, &value);
    field = value;
    _valueDict[key] = Value(field);
}

void Configuration::storeExtension(const char* extensionName, bool& flag, const char* key)
{
    flag = checkForGLExtension(extensionName);
    _valueDict[key] = Value(flag);
}

// A name also matches inside a longer one: "GL_OES_depth" would be found in "GL_OES_depth24", so
// pass the full extension name. An empty name matches whenever the driver gave a text.
bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    return _hasGLExtensions && std::strstr(_glExtensions.c_str(), searchName.c_str()) != nullptr;
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    // find, unlike operator[], adds no entry for a missing key, so asking never alters the map or
    // what getInfo prints.
    auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

} // namespace engine
