// Shared set-up for the font tests: GL, a private asset root holding the DejaVu font, and font-file patchers.
#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/FontFreeType.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"
#include <vector>
#include <GLES2/gl2.h>
#include "engine/ui/FontAtlas.h"
#include "engine/renderer/Texture2D.h"

#include <cstdint>
#include <string>

namespace bqtest {

inline const char* kFontName = "fonts/DejaVuSans.ttf";

inline uint16_t readU16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}

inline uint32_t readU32(const std::string& bytes, size_t at)
{
    return uint32_t(readU16(bytes, at)) << 16 | readU16(bytes, at + 2);
}

inline void writeU16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

// Offset of the record of a table in a TrueType file's table directory; 0 when absent.
inline size_t tableRecord(const std::string& font, const char* tag)
{
    const uint16_t tables = readU16(font, 4);
    for (uint16_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        if (font.compare(record, 4, tag) == 0) return record;
    }
    return 0;
}

// The font with every character map re-labelled as (platform, encoding), or with no map at all when removeAll
// is set. The glyph-name table is hidden too, or FreeType would build a Unicode map from the glyph names.
inline std::string relabelCharMaps(std::string font, uint16_t platform, uint16_t encoding, bool removeAll = false)
{
    font.replace(tableRecord(font, "post"), 4, "xost");
    const size_t cmap = readU32(font, tableRecord(font, "cmap") + 8);
    if (removeAll) {
        writeU16(font, cmap + 2, 0);
        return font;
    }
    const uint16_t maps = readU16(font, cmap + 2);
    for (uint16_t i = 0; i < maps; ++i) {
        writeU16(font, cmap + 4 + 8 * size_t(i), platform);
        writeU16(font, cmap + 6 + 8 * size_t(i), encoding);
    }
    return font;
}

class FontFixture : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::FileUtilsLinux::setResourceRoot(base.path() + "root/");
        fontBytes = TempDir::read(BQ_TEST_FONT);
        ASSERT_FALSE(fontBytes.empty());
        asset(kFontName, fontBytes);
        // The atlas posts its purge events through the director's dispatcher, which starts disabled.
        engine::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override
    {
        engine::FontAtlasCache::purgeCachedData();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::FontFreeType::shutdownFreeType();
        engine::FileUtils::destroyInstance();
        engine::FileUtilsLinux::setResourceRoot("");
        GLTest::TearDown();
    }

    // Writes a file under the asset root; answers its absolute path.
    std::string asset(const std::string& relative, const std::string& bytes) const
    {
        return base.write("root/" + relative, bytes);
    }

    ScopedHome home;
    TempDir base;
    std::string fontBytes;
};

// Alpha of a window (at most the framebuffer's size) of an atlas page at a page position, drawn 1:1 with
// nearest filtering into the current framebuffer and read back; row 0 is the window's top.
inline std::vector<int> readPageTexels(engine::Texture2D* page, int u, int v, int width, int height)
{
    static const char* vertex = R"(
attribute vec2 a_position;
uniform vec4 u_rect;
varying vec2 v_uv;
void main() {
    vec2 t = a_position * 0.5 + 0.5;
    v_uv = vec2(mix(u_rect.x, u_rect.z, t.x), mix(u_rect.w, u_rect.y, t.y));
    gl_Position = vec4(a_position, 0.0, 1.0);
})";
    static const char* fragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
void main() { gl_FragColor = vec4(texture2D(u_texture, v_uv).a, 0.0, 0.0, 1.0); })";
    std::string error;
    const unsigned int program = buildProgram(vertex, fragment, &error);
    EXPECT_NE(program, 0u) << error;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glUseProgram(program);
    glViewport(0, 0, width, height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, page->getName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    const float s = engine::FontAtlas::CacheTextureWidth;
    glUniform4f(glGetUniformLocation(program, "u_rect"), u / s, v / s, (u + width) / s, (v + height) / s);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> texels(size_t(width * height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            texels[size_t(row * width + col)] = rgba[size_t(((height - 1 - row) * width + col) * 4)];
    glDeleteProgram(program);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return texels;
}

} // namespace bqtest
