/*
 * Checks what the Configuration singleton reports when fresh, after gatherGPUInfo has read the GL
 * driver, and after the instance or the context has gone. Expected driver answers are mostly read
 * straight from GL by small helpers, so the tests follow the driver they run on. Each fixture
 * destroys the singleton after its test, so gathered facts do not reach the next one. The plain
 * fixture has no context, the GL one starts with a context, and the narrowed one leaves its
 * creation to the test body.
 */
#include "engine/foundation/Configuration.h"
#include "tests/support/ConfigurationTestAccess.h"

#include "engine/foundation/EventCustom.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// A reference result could point at the caller's temporary default.
static_assert(!std::is_reference_v<decltype(std::declval<const Configuration&>().getValue("", Value()))>,
              "getValue hands out a value");

namespace {

// A strict ES 2.0 context may reject this query with GL_INVALID_ENUM, which the narrowed driver
// test below relies on.
constexpr GLenum kMaxSamples = 0x8D57;

// Ties a key in Configuration's value map to the extension it must mirror. The spellings can
// differ, as with gl.supports_OES_map_buffer and GL_OES_mapbuffer.
struct ExtensionKey {
    const char* key;
    const char* extension;
};

const std::vector<ExtensionKey> kExtensionKeys = {
    {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
    {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
    {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
    {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
    {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888"},
    {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
    {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object"},
    {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
    {"gl.supports_OES_depth24", "GL_OES_depth24"},
    {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
};

// Keys that a new instance must list before any driver is asked.
const std::vector<const char*> kStartUpKeys = {
    "engine.version",
    "engine.compiled_with_profiler",
    "engine.compiled_with_gl_state_cache",
    "engine.build_type",
};

// Keys that appear only once gatherGPUInfo has run. The ones that mirror a single extension are in
// kExtensionKeys instead.
const std::vector<const char*> kGPUKeys = {
    "gl.vendor",
    "gl.renderer",
    "gl.version",
    "gl.max_texture_size",
    "gl.max_texture_units",
    "gl.max_samples_allowed",
    "gl.supports_NPOT",
};

// glGetString returns null without a current context, which counts as not having the extension.
// This is a substring search like checkForGLExtension, so both would accept a longer name that
// contains the one asked for.
bool driverHas(const char* extension)
{
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    return text != nullptr && std::strstr(reinterpret_cast<const char*>(text), extension) != nullptr;
}

int driverLimit(GLenum name)
{
    // GL leaves the variable untouched when it rejects a query, so -1 marks a failed query and
    // cannot be mistaken for a real limit of 0.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

std::string driverText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // Building a std::string from a null pointer is undefined, so a missing driver answer becomes
    // an empty string.
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

class ConfigurationTest : public ::testing::Test {
protected:
    // The singleton outlives a test body, so without this the next test would start with the facts
    // gathered by the last.
    void TearDown() override { Configuration::destroyInstance(); }
};

class ConfigurationGLTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // The singleton goes first, before the base fixture takes down its own set-up. The base
        // call must stay, since this override replaces it.
        Configuration::destroyInstance();
        bqtest::GLTest::TearDown();
    }
};

// The context is created only after the test has narrowed what Mesa offers.
class ConfigurationNarrowedDriverTest : public ConfigurationGLTest {
protected:
    // Left empty so that the base fixture does not create a context before the test body runs. A
    // test in this fixture must call createContext before it uses GL.
    void SetUp() override {}

    // Mesa takes these variables into account when it sets up a context, so they must be set
    // before the base SetUp. A null esVersion leaves the version alone, and a '-' before an
    // extension name removes it.
    void createContext(const char* esVersion, const char* extensionOverride)
    {
        if (esVersion != nullptr) setenv("MESA_GLES_VERSION_OVERRIDE", esVersion, 1);
        setenv("MESA_EXTENSION_OVERRIDE", extensionOverride, 1);
        bqtest::GLTest::SetUp();
    }
};

TEST_F(ConfigurationTest, GetInstanceIsOneInstanceWithTheStartUpKeys)
{
    Configuration* configuration = Configuration::getInstance();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(Configuration::getInstance(), configuration);

    // A string no key holds, so a key that was not stored shows up as "missing" instead of passing
    // as a real value.
    const Value missing("missing");
    EXPECT_EQ(configuration->getValue("engine.version", missing), Value("engine-3.17"));
    EXPECT_EQ(configuration->getValue("engine.compiled_with_profiler", missing), Value(false));
    EXPECT_EQ(configuration->getValue("engine.compiled_with_gl_state_cache", missing), Value(true));
    EXPECT_EQ(configuration->getValue("engine.build_type", missing), Value("RELEASE"));
    // The types are checked too, so that a flag is stored as a boolean and not as text.
    EXPECT_EQ(configuration->getValue("engine.version", missing).getType(), Value::Type::STRING);
    EXPECT_EQ(configuration->getValue("engine.compiled_with_profiler", missing).getType(), Value::Type::BOOLEAN);
}

TEST_F(ConfigurationTest, BeforeGPUInfoEveryLimitIsZeroAndEveryFlagFalse)
{
    Configuration* configuration = Configuration::getInstance();
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_FALSE(configuration->supportsATITC());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    EXPECT_FALSE(configuration->supportsVertexArrayObject());
    EXPECT_FALSE(configuration->supportsMapBuffer());
    EXPECT_FALSE(configuration->checkForGLExtension("GL_OES_mapbuffer"));
    // The light counts are the exception to the test's name: they are 1 even before the driver has
    // been read.
    EXPECT_EQ(configuration->getMaxDirectionalLightsInShader(), 1);
    EXPECT_EQ(configuration->getMaxPointLightsInShader(), 1);
    EXPECT_EQ(configuration->getMaxSpotLightsInShader(), 1);
    // The keys must be absent altogether, not listed with a zero or empty value.
    for (const char* key : kGPUKeys) EXPECT_EQ(configuration->getInfo().find(key), std::string::npos) << key;
}

// The director's start-up settings: nothing stores them, so the caller's defaults apply.
TEST_F(ConfigurationTest, AbsentSettingsYieldTheCallersDefault)
{
    const std::vector<std::pair<const char*, Value>> settings = {
        {"engine.fps", Value(60)},
        {"engine.display_fps", Value(false)},
        {"engine.gl.projection", Value("3d")},
        {"engine.texture.pixel_format_for_png", Value("rgba8888")},
        {"engine.texture.pvrv2_has_alpha_premultiplied", Value(false)},
    };
    Configuration* configuration = Configuration::getInstance();
    for (const auto& setting : settings) {
        const Value result = configuration->getValue(setting.first, setting.second);
        // The default must come back with its own type, whether integer, boolean or string, and
        // not converted.
        EXPECT_EQ(result.getType(), setting.second.getType()) << setting.first;
        EXPECT_EQ(result, setting.second) << setting.first;
    }
    // Without a default, an absent key yields a value of type NONE.
    EXPECT_EQ(configuration->getValue("engine.fps").getType(), Value::Type::NONE);
}

// The default is a temporary that dies at the end of the call's full expression.
TEST_F(ConfigurationTest, ResultOutlivesATemporaryDefault)
{
    Configuration* configuration = Configuration::getInstance();
    // Binding the returned value to a const reference extends its life, while the default passed
    // in is already gone when asString is called. 64 characters are too long for the usual
    // small-string buffer, so the text needs storage of its own. This line takes the default path
    // and the next takes the stored path.
    const Value& projection = configuration->getValue("engine.gl.projection", Value(std::string(64, 'p')));
    const Value& version = configuration->getValue("engine.version", Value("unused"));
    EXPECT_EQ(projection.asString(), std::string(64, 'p'));
    EXPECT_EQ(version.asString(), "engine-3.17");
}

TEST_F(ConfigurationTest, ExtensionCheckIsAPlainSubstringSearch)
{
    struct Case {
        const char* text;
        const char* name;
        bool expected;
    };
    // The second case matches inside a longer name. In the last, an empty name would be found in
    // any text, so the false answer shows that absent text is settled before the search.
    const std::vector<Case> cases = {
        {"GL_OES_depth24 GL_OES_mapbuffer", "GL_OES_mapbuffer", true},
        {"GL_OES_depth24_and_more GL_X", "GL_OES_depth24", true},
        {"GL_OES_depth24 GL_X", "GL_OES_depth32", false},
        {"", "GL_OES_depth24", false},
        {nullptr, "GL_OES_depth24", false},
        {nullptr, "", false},
    };
    Configuration* configuration = Configuration::getInstance();
    for (const Case& c : cases) {
        // Puts the extension text in directly, so the search is tested without a GL context.
        ConfigurationTestAccess::setExtensions(configuration, c.text);
        EXPECT_EQ(configuration->checkForGLExtension(c.name), c.expected)
            << (c.text != nullptr ? c.text : "(none)") << " / " << c.name;
    }
}

TEST_F(ConfigurationTest, LoadedEventIsTheNamedCustomEvent)
{
    EventCustom* event = ConfigurationTestAccess::loadedEvent(Configuration::getInstance());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getType(), Event::Type::CUSTOM);
    EXPECT_EQ(event->getEventName(), "config_file_loaded");
    // A count of 1 means that this test holds no reference of its own to the event, so it has
    // nothing to release.
    EXPECT_EQ(event->getReferenceCount(), 1u);
}

TEST_F(ConfigurationTest, DestroyInstanceDropsGatheredFacts)
{
    // With no current context the driver answers nothing, but the NPOT flag is set regardless.
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_TRUE(Configuration::getInstance()->supportsNPOT());
    Configuration::destroyInstance();
    EXPECT_FALSE(Configuration::getInstance()->supportsNPOT());
    // The value map is new as well: the key is gone, not stored as false.
    EXPECT_EQ(Configuration::getInstance()->getValue("gl.supports_NPOT").getType(), Value::Type::NONE);
}

TEST_F(ConfigurationGLTest, GettersFollowTheMesaDriverAfterGPUInfo)
{
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();

    EXPECT_GT(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), driverLimit(GL_MAX_TEXTURE_SIZE));
    EXPECT_TRUE(configuration->supportsNPOT());
    // These two are fixed expectations, so the test needs a Mesa driver that offers both
    // extensions. The checks that use driverHas adapt to the driver instead.
    EXPECT_TRUE(configuration->supportsVertexArrayObject());
    EXPECT_TRUE(configuration->supportsMapBuffer());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_EQ(configuration->supportsATITC(), driverHas("GL_AMD_compressed_ATC_texture"));
    EXPECT_EQ(configuration->supportsBGRA8888(), driverHas("GL_IMG_texture_format_BGRA8888"));
    // Mesa offers ETC1 and S3TC, and they are still reported unusable.
    ASSERT_TRUE(driverHas("GL_OES_compressed_ETC1_RGB8_texture"));
    ASSERT_TRUE(driverHas("GL_EXT_texture_compression_s3tc"));
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    // Reading the driver must leave no GL error behind for later code to find.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConfigurationGLTest, ValueMapRecordsWhatTheDriverReports)
{
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();

    // The map keeps the driver's own answer even where a getter overrules it: with ETC1 offered,
    // gl.supports_ETC1 is true while supportsETC() stays false.
    for (const ExtensionKey& entry : kExtensionKeys) {
        const Value value = configuration->getValue(entry.key);
        EXPECT_EQ(value.getType(), Value::Type::BOOLEAN) << entry.key;
        EXPECT_EQ(value.asBool(), driverHas(entry.extension)) << entry.key;
    }
    EXPECT_EQ(configuration->getValue("gl.supports_NPOT"), Value(true));
    EXPECT_EQ(configuration->getValue("gl.vendor"), Value(driverText(GL_VENDOR)));
    EXPECT_EQ(configuration->getValue("gl.renderer"), Value(driverText(GL_RENDERER)));
    EXPECT_EQ(configuration->getValue("gl.version"), Value(driverText(GL_VERSION)));
    EXPECT_EQ(configuration->getValue("gl.max_texture_size"), Value(driverLimit(GL_MAX_TEXTURE_SIZE)));
    // The expected figure is the combined limit across shader stages, not the limit of the
    // fragment shader alone.
    EXPECT_EQ(configuration->getValue("gl.max_texture_units"),
              Value(driverLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)));
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed"), Value(driverLimit(kMaxSamples)));
    EXPECT_EQ(configuration->getValue("gl.max_texture_size").getType(), Value::Type::INTEGER);
}

TEST_F(ConfigurationGLTest, InfoListsEveryKeyWithItsValue)
{
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    const std::string info = configuration->getInfo();

    std::vector<const char*> keys = kStartUpKeys;
    keys.insert(keys.end(), kGPUKeys.begin(), kGPUKeys.end());
    for (const ExtensionKey& entry : kExtensionKeys) keys.push_back(entry.key);
    // 4 start-up keys, 7 GPU keys and 10 extension keys. A key added to or dropped from the lists
    // must change this number too.
    ASSERT_EQ(keys.size(), 21u);
    for (const char* key : keys) {
        // The tab and the line break pin down the whole entry. Without the final break, a value of
        // 163 would also match a line ending in 16384.
        const std::string line = std::string("\t") + key + ": " + configuration->getValue(key).asString() + "\n";
        EXPECT_NE(info.find(line), std::string::npos) << line;
    }
    // A literal line checks the format without relying on getValue, which built the lines above.
    EXPECT_NE(info.find("\tengine.version: engine-3.17\n"), std::string::npos);
}

// A context that goes away leaves no extension text: a second reading clears every flag.
TEST_F(ConfigurationGLTest, LaterReadingWithoutExtensionTextClearsEveryFlag)
{
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    ASSERT_TRUE(configuration->supportsVertexArrayObject());
    // From here on GL has no current context, so the second reading must overwrite the first one's
    // results, not keep them.
    gl().destroy();

    configuration->gatherGPUInfo();
    EXPECT_FALSE(configuration->supportsVertexArrayObject());
    EXPECT_FALSE(configuration->supportsMapBuffer());
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    // The keys stay in the map and turn false. NPOT is not in this list, because gatherGPUInfo
    // sets it even without a context.
    for (const ExtensionKey& entry : kExtensionKeys)
        EXPECT_EQ(configuration->getValue(entry.key), Value(false)) << entry.key;
    EXPECT_EQ(configuration->getValue("gl.vendor"), Value(""));
}

TEST_F(ConfigurationNarrowedDriverTest, StrictES2MaxSamplesQueryLeavesNoErrorPending)
{
    // A fatal failure inside createContext only leaves that function, so the wrapper is needed to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE(createContext("2.0", "-GL_EXT_framebuffer_multisample -GL_ARB_framebuffer_object"));
    // Guard: this context really rejects the query, so the test can tell a drained error from none.
    GLint probe = 0;
    glGetIntegerv(kMaxSamples, &probe);
    // glGetError also clears the error it returns, so an error found after gatherGPUInfo cannot be
    // left over from this probe.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A rejected query is recorded as 0, where the driverLimit helper would give -1.
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed"), Value(0));
    // The rejected query must not spoil the other limits.
    EXPECT_GT(configuration->getMaxTextureSize(), 0);
}

TEST_F(ConfigurationNarrowedDriverTest, MapBufferFollowsTheDriverExtension)
{
    ASSERT_NO_FATAL_FAILURE(createContext(nullptr, "-GL_OES_mapbuffer"));
    // Confirms that the override took effect. Otherwise the false answers below would prove
    // nothing.
    ASSERT_FALSE(driverHas("GL_OES_mapbuffer"));
    // The extension text is still there, so a false answer is about buffer mapping alone.
    ASSERT_TRUE(driverHas("GL_OES_compressed_ETC1_RGB8_texture"));

    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    EXPECT_FALSE(configuration->supportsMapBuffer());
    // The getter and the map must agree here, while ETC1 stays true in the map because its
    // extension was not removed.
    EXPECT_EQ(configuration->getValue("gl.supports_OES_map_buffer"), Value(false));
    EXPECT_EQ(configuration->getValue("gl.supports_ETC1"), Value(true));
}

} // namespace
} // namespace engine
