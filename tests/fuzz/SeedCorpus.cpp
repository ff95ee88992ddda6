/*
 * Builds the starting inputs of the harnesses in code, so that no binary samples need to be kept.
 * Small writers at the top lay out image containers, property lists, archives and fonts byte by
 * byte or through the fixtures and libraries; above them, one function per harness combines their
 * output into a list. seedsFor picks that list by the harness name. Where a harness reads leading
 * control bytes, the seed carries them in front of its content, so a change to how a harness
 * splits its input must be matched here.
 */
#include "tests/fuzz/SeedCorpus.h"

#include "tests/engine/foundation/ImageFixtures.h"
#include "tests/engine/platform/NavMeshFixtures.h"

#include <plist/plist.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace bqfuzz {

namespace {

// Copies the bytes by length, so zero bytes inside the string survive and no terminator is added.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Writes the lowest byte first whatever the host's byte order: 0x03525650 becomes 50 56 52 03. The
// four bytes from at must already exist, since nothing here grows the vector.
void putLE32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Little-endian order puts the low half first, then the high half four bytes on.
void putLE64(Bytes& bytes, size_t at, uint64_t value)
{
    putLE32(bytes, at, static_cast<uint32_t>(value));
    putLE32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

// Takes its left side by value and appends to that copy, so the caller's vector is unchanged and
// calls can be chained. Bytes is an alias of a standard vector, so code outside this namespace
// doesn't find this operator.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The colours vary by pixel and wrap at 256; alpha is 0 for pixels 0, 3, 6 and so on, and 255 for
// the others. Pixel 4 is 28, 52, 251, 255.
Bytes rgbaPixels(int width, int height)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {uint8_t(i * 7), uint8_t(i * 13), uint8_t(255 - i), uint8_t(i % 3 ? 255 : 0)});
    }
    return pixels;
}

Bytes png(int width, int height, int colorType)
{
    bqtest::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colorType;
    // PNG colour types 6, 2 and 4 have four, three and two channels; grey and palette images have
    // one. With a byte per channel, a 4 x 4 image of type 6 takes 64 bytes.
    const int channels = colorType == 6 ? 4 : colorType == 2 ? 3 : colorType == 4 ? 2 : 1;
    layout.rows.assign(static_cast<size_t>(width * height * channels), 0x5A);
    for (size_t i = 0; i < layout.rows.size(); i += 3) layout.rows[i] = static_cast<uint8_t>(i);
    if (colorType == 3) layout.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // One alpha value for each of the three palette colours: half, opaque and clear.
    if (colorType == 3) layout.transparency = {128, 255, 0};
    if (colorType == 3) {
        // Pixels of a palette image are indexes. The fill above writes values such as 0x5A, which
        // would point past the three colours, so this must come after it.
        for (uint8_t& index : layout.rows) index %= 3;
    }
    return bqtest::encodePng(layout);
}

// Fills in the header fields below and leaves the others zero. Height comes before width, and the
// format code is stored in one byte, so it must stay under 256. The tag at offset 44 sits near the
// end of the 52-byte header, not at its start.
Bytes pvr2(int code, uint32_t width, uint32_t height, const Bytes& payload)
{
    Bytes file(52, 0);
    putLE32(file, 4, height);
    putLE32(file, 8, width);
    file[16] = static_cast<uint8_t>(code);
    putLE32(file, 20, static_cast<uint32_t>(payload.size()));
    std::memcpy(&file[44], "PVR!", 4);
    return file + payload;
}

// Here the tag comes first, the format takes 64 bits and the size fields lie at other offsets than
// in pvr2, again with height before width. The payload must hold the levels one after another.
Bytes pvr3(uint64_t format, uint32_t width, uint32_t height, uint32_t levels, const Bytes& payload)
{
    Bytes file(52, 0);
    putLE32(file, 0, 0x03525650);
    putLE64(file, 8, format);
    putLE32(file, 24, height);
    putLE32(file, 28, width);
    putLE32(file, 44, levels);
    return file + payload;
}

Bytes pkm(int width, int height, const Bytes& blocks)
{
    Bytes file = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    // The padded size goes first, then the true one, each as 16 bits with the high byte first,
    // unlike the little-endian containers here. An image of 6 x 5 writes 8, 8, 6, 5 and so needs
    // four 4 x 4 blocks.
    for (int value : {(width + 3) & ~3, (height + 3) & ~3, width, height}) {
        file.push_back(static_cast<uint8_t>(value >> 8));
        file.push_back(static_cast<uint8_t>(value));
    }
    return file + blocks;
}

// The 128 bytes are the four-letter tag and the 124-byte header. The image is square, as size
// fills both dimensions, and fourCC must have at least four characters because exactly four are
// copied.
Bytes dds(const char* fourCC, uint32_t size, uint32_t levels, const Bytes& blocks)
{
    Bytes file(128, 0);
    std::memcpy(&file[0], "DDS ", 4);
    putLE32(file, 12, size);
    putLE32(file, 16, size);
    putLE32(file, 28, levels);
    std::memcpy(&file[84], fourCC, 4);
    return file + blocks;
}

// The 64-byte header is followed by 8 zero bytes of key and value data, then the level's length,
// then the level.
Bytes ktx(uint32_t internalFormat, uint32_t size, const Bytes& level)
{
    Bytes file(64 + 8, 0);
    const uint8_t magic[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::memcpy(&file[0], magic, 12);
    putLE32(file, 28, internalFormat);
    putLE32(file, 36, size);
    putLE32(file, 40, size);
    putLE32(file, 56, 1);
    // Must equal the 8 extra bytes reserved above: a reader skips this many to find the level's
    // length at offset 72.
    putLE32(file, 60, 8);
    Bytes length(4, 0);
    putLE32(length, 0, static_cast<uint32_t>(level.size()));
    return file + length + level;
}

// Width and height are written as their low bytes alone, so both must stay under 256.
Bytes tga(int type, int width, int height, int depth, bool topLeft, const Bytes& pixels)
{
    Bytes file(18, 0);
    file[2] = static_cast<uint8_t>(type);
    file[12] = static_cast<uint8_t>(width);
    file[14] = static_cast<uint8_t>(height);
    file[16] = static_cast<uint8_t>(depth);
    // Bit 0x20 says that the first row is the top one; without it, rows run from the bottom up.
    file[17] = topLeft ? 0x20 : 0;
    return file + pixels;
}

Bytes repeated(const Bytes& block, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<Bytes> imageSeeds()
{
    // One compressed block per format; repeated() multiplies it to fill larger images.
    const Bytes pvrtcBlock = {0, 0, 0, 0, 0x00, 0xFC, 0x1F, 0x80};
    const Bytes etc1Block = {0xF0, 0x00, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF};
    const Bytes dxt1Block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const Bytes dxt5Block = {0x80, 0x40, 0x24, 0x92, 0x49, 0x24, 0x92, 0x49, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    bqtest::PngLayout interlaced;
    interlaced.width = 5;
    interlaced.height = 3;
    interlaced.colorType = 0;
    interlaced.bitDepth = 16;
    // Five by three pixels of one 16-bit channel make 30 bytes.
    interlaced.rows.assign(5 * 3 * 2, 0x33);
    interlaced.interlaced = true;
    // Kept in a variable because the gzip and enz seeds wrap this same PNG.
    const Bytes rgba = png(4, 4, 6);
    // Payload lengths follow the sizes and levels. The DXT1 file of size 4 has levels of 4, 2 and
    // 1 pixels, each filling one block, hence three blocks. The last TGA is run-length coded: 0x82
    // repeats the pixel 1, 2, 3, 4 three times, 0x01 introduces two literal pixels, and together
    // they give the width of 5.
    return {
        rgba,
        png(3, 2, 3),
        png(2, 2, 4),
        bqtest::encodePng(interlaced),
        bqtest::encodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 0x70)),
        bqtest::encodeJpeg(8, 8, 1, Bytes(8 * 8, 0x20)),
        bqtest::encodeTiff(2, 2, 4, 8, rgbaPixels(2, 2)),
        bqtest::encodeWebp(3, 3, true, rgbaPixels(3, 3)),
        bqtest::gzipBytes(rgba),
        bqtest::enzBytes(rgba),
        pvr2(18, 2, 2, Bytes(20, 0x44)),
        pvr2(25, 4, 4, repeated(pvrtcBlock, 4)),
        pvr2(24, 8, 4, repeated(pvrtcBlock, 4)),
        pvr3(0x0808080861626772ULL, 2, 2, 2, Bytes(20, 0x22)),
        pvr3(6, 8, 8, 4, repeated(etc1Block, 16)),
        pvr3(3, 4, 4, 1, repeated(pvrtcBlock, 4)),
        pvr3(0x000008080000616CULL, 2, 2, 1, Bytes(8, 0x11)),
        pkm(4, 4, etc1Block),
        pkm(6, 5, repeated(etc1Block, 4)),
        dds("DXT1", 4, 3, repeated(dxt1Block, 3)),
        dds("DXT5", 8, 1, repeated(dxt5Block, 4)),
        ktx(0x87EE, 4, dxt5Block),
        ktx(0x8C92, 4, dxt1Block),
        tga(2, 2, 2, 32, false, rgbaPixels(2, 2)),
        tga(2, 2, 1, 24, true, Bytes(6, 0x10)),
        tga(3, 3, 1, 8, false, {1, 2, 3}),
        tga(10, 5, 1, 32, false, {0x82, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12}),
    };
}

const char* const kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";

// The body goes in as it is, so it must be one well-formed element with its special characters
// already escaped.
std::string plistText(const std::string& body)
{
    return kPlistHead + body + "\n</plist>\n";
}

// Parses the XML with libplist and writes the same tree in the binary form. Text that doesn't
// parse leaves the root null and the answer empty.
Bytes toBinary(const std::string& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (root != nullptr) plist_to_bin(root, &bytes, &length);
    Bytes out(bytes, bytes + length);
    // The buffer belongs to libplist and goes back to it, once its bytes have been copied.
    plist_to_bin_free(bytes);
    plist_free(root);
    return out;
}

// Keys a to f carry a boolean, an integer, two reals, a string and data, the kinds fuzzUserDefault
// asks for under the same names, so the two must change together. The rest covers a date, nesting
// and an empty dictionary; the integer under i is one more than a signed 64-bit number can hold.
std::string everyKind()
{
    return "<dict><key>a</key><true/><key>b</key><integer>-42</integer><key>c</key><real>0.5</real>"
           "<key>d</key><real>2.25</real><key>e</key><string>h\xC3\xA9llo &amp; &lt;world&gt;</string>"
           "<key>f</key><data>AAECAwQ=</data><key>g</key><date>2020-01-01T00:00:00Z</date>"
           "<key>h</key><array><integer>1</integer><false/><dict><key>x</key><string>y</string></dict></array>"
           "<key>i</key><integer>9223372036854775808</integer><key>j</key><dict/></dict>";
}

std::vector<Bytes> plistSeeds()
{
    const std::string dict = plistText(everyKind());
    const std::string array = plistText("<array><string>a</string><integer>3</integer><real>1e10</real></array>");
    // Both documents come as XML and as binary, since mutating one form seldom leads to the other.
    // The last seed has no XML declaration or document type.
    return {text(dict), toBinary(dict), text(array), toBinary(array), text("<plist><dict/></plist>")};
}

std::vector<Bytes> userDefaultSeeds()
{
    const std::string store = plistText(everyKind());
    const std::string legacy = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n<a>true</a>\n"
                               "<b>12</b>\n<c>0.5</c>\n<d>2.5</d>\n<e>text</e>\n<f>aGVsbG8h</f>\n<g/>\n"
                               "</userDefaultRoot>\n";
    // The first byte is the one fuzzUserDefault strips and tests: 0 is even and makes the rest the
    // store, 1 is odd and makes it the old XML file. Bytes{0} is one zero byte, whereas Bytes(0)
    // would be empty.
    return {Bytes{0} + text(store), Bytes{0} + toBinary(store), Bytes{1} + text(legacy)};
}

Bytes zlibBytes(const std::string& s)
{
    // zlib's upper bound for this input. The length goes into compress as the room available and
    // comes back as the bytes written, so the buffer is cut to it afterwards.
    uLongf length = compressBound(static_cast<uLong>(s.size()));
    Bytes out(length);
    compress(out.data(), &length, reinterpret_cast<const Bytef*>(s.data()), static_cast<uLong>(s.size()));
    out.resize(length);
    return out;
}

// The archive is written to a temporary file and read back, because zipOpen64 works on a path. A
// failure to create or open that file answers an empty seed.
Bytes zipArchive(const std::string& content)
{
    char path[] = "/tmp/bq-seed-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    // mkstemp was needed just for a unique name; the archive library opens the path itself.
    close(fd);
    Bytes out;
    if (zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE)) {
        zip_fileinfo info{};
        // Two entries with the same content, so that a reader has a second one to step to or look
        // up by name.
        for (const char* name : {"a.txt", "b.txt"}) {
            zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        }
        // Closing writes the archive's central directory, so the file must not be read before
        // this.
        zipClose(zip, nullptr);
        if (FILE* file = std::fopen(path, "rb")) {
            // An int, so that the byte 0xFF stays distinct from EOF.
            int c = 0;
            while ((c = std::fgetc(file)) != EOF) out.push_back(static_cast<uint8_t>(c));
            std::fclose(file);
        }
    }
    std::remove(path);
    return out;
}

std::vector<Bytes> compressionSeeds()
{
    const std::string sample = "level data level data level data 0123456789";
    const Bytes plain = text(sample);
    // One seed per packing: zlib, gzip, enz, base64 without padding, base64 with two padding
    // signs, and a zip archive.
    return {zlibBytes(sample), bqtest::gzipBytes(plain), bqtest::enzBytes(plain), text("aGVsbG8gd29ybGQh"),
            text("YQ=="), zipArchive(sample)};
}

std::vector<Bytes> bmfontSeeds()
{
    const std::string fnt =
        "info face=\"Seed\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=1,1\n"
        "common lineHeight=36 base=29 scaleW=64 scaleH=32 pages=1 packed=0\n"
        "page id=0 file=\"seed.png\"\n"
        "chars count=2\n"
        "char id=65    x=0   y=2  width=20 height=24 xoffset=1  yoffset=4 xadvance=21 page=0 chnl=15\n"
        "char id=233   x=20  y=3  width=19 height=25 xoffset=-1 yoffset=5 xadvance=18 page=0 chnl=15\n"
        "kernings count=1\n"
        "kerning first=65  second=233 amount=-2\n";
    // The binary form: version 3, then info, common, pages, chars and kerning blocks.
    Bytes binary = {'B', 'M', 'F', 3};
    // Appends a block to the file: its type, the payload's length in four bytes, then the payload.
    // The order of the calls below is the order in the file.
    auto block = [&binary](uint8_t type, const Bytes& payload) {
        binary.push_back(type);
        Bytes size(4, 0);
        putLE32(size, 0, static_cast<uint32_t>(payload.size()));
        binary = binary + size + payload;
    };
    Bytes info(14, 0);
    info[0] = 32;
    // The face name follows the 14 fixed bytes and ends with a zero.
    block(1, info + text("Seed") + Bytes{0});
    Bytes common(15, 0);
    // These are the text form's line height, base, texture width and height, and page count. Each
    // is below 256, so setting the low byte of its field is enough.
    common[0] = 36;
    common[2] = 29;
    common[4] = 64;
    common[6] = 32;
    common[8] = 1;
    block(2, common);
    block(3, text("seed.png") + Bytes{0});
    // One character record of 20 bytes, with the id, width, height and advance that the text form
    // gives for 65.
    Bytes chars(20, 0);
    putLE32(chars, 0, 65);
    chars[8] = 20;
    chars[10] = 24;
    chars[16] = 21;
    block(4, chars);
    Bytes kerning(10, 0);
    putLE32(kerning, 0, 65);
    putLE32(kerning, 4, 65);
    // Low byte first, 0xFE 0xFF is -2 as a signed 16-bit number, the same amount as in the text
    // form.
    kerning[8] = 0xFE;
    kerning[9] = 0xFF;
    block(5, kerning);
    return {text(fnt), binary};
}

std::string key(const std::string& k)
{
    return "<key>" + k + "</key>";
}

// The frames go in unchecked and must suit the format number. The stated size matches the 32 x 32
// image from sheetTexturePng.
std::string sheet(int format, const std::string& frames)
{
    return plistText("<dict>" + key("frames") + "<dict>" + frames + "</dict>" + key("metadata") + "<dict>" +
                     key("format") + "<integer>" + std::to_string(format) + "</integer>" + key("size") +
                     "<string>{32,32}</string>" + key("textureFileName") + "<string>sheet.png</string></dict></dict>");
}

std::vector<Bytes> spriteSheetSeeds()
{
    const std::string format0 = key("a.png") + "<dict>" + key("x") + "<real>1</real>" + key("y") + "<real>2</real>" +
                                key("width") + "<real>8</real>" + key("height") + "<real>8</real>" + key("offsetX") +
                                "<real>0</real>" + key("offsetY") + "<real>0</real>" + key("originalWidth") +
                                "<integer>8</integer>" + key("originalHeight") + "<integer>8</integer></dict>";
    // Serves formats 1 and 2, which get the same keys here; format 0 spells its numbers out one by
    // one and format 3 has names of its own.
    auto format2 = [](const std::string& name, const std::string& rect, bool rotated) {
        return key(name) + "<dict>" + key("frame") + "<string>" + rect + "</string>" + key("offset") +
               "<string>{0,0}</string>" + key("rotated") + (rotated ? "<true/>" : "<false/>") + key("sourceSize") +
               "<string>{16,16}</string></dict>";
    };
    // Adds an alias and a polygon: eight numbers are four corner points, and the six indexes form
    // two triangles that use points 0 to 3.
    const std::string format3 = key("c.png") + "<dict>" + key("spriteSize") + "<string>{8,8}</string>" +
                                key("spriteOffset") + "<string>{1,1}</string>" + key("spriteSourceSize") +
                                "<string>{10,10}</string>" + key("textureRect") + "<string>{{0,0},{8,8}}</string>" +
                                key("textureRotated") + "<false/>" + key("aliases") +
                                "<array><string>alias.png</string></array>" + key("vertices") +
                                "<string>0 0 8 0 8 8 0 8</string>" + key("verticesUV") +
                                "<string>0 0 8 0 8 8 0 8</string>" + key("triangles") +
                                "<string>0 1 2 0 2 3</string></dict>";
    // In the third seed b.9.png covers the whole texture, so the marker lines of sheetTexturePng
    // lie on its top and left edges; its neighbour is rotated.
    return {text(sheet(0, format0)), text(sheet(1, format2("a.png", "{{0,0},{16,16}}", false))),
            text(sheet(2, format2("b.9.png", "{{0,0},{32,32}}", false) + format2("a.png", "{{4,4},{8,12}}", true))),
            text(sheet(3, format3))};
}

std::string real(const std::string& k, double value)
{
    // std::to_string prints six decimals, so 2.5 becomes 2.500000 and anything much below a
    // millionth becomes zero.
    return key(k) + "<real>" + std::to_string(value) + "</real>";
}

std::vector<Bytes> particleSeeds()
{
    // Settings shared by both emitters; one value serves for the whole list of names.
    std::string common;
    for (const char* name : {"angle", "angleVariance", "duration", "startParticleSize", "startParticleSizeVariance",
                             "finishParticleSize", "rotationStart", "rotationEnd", "sourcePositionx",
                             "sourcePositiony", "sourcePositionVariancex", "speed", "speedVariance", "gravityx",
                             "gravityy", "radialAcceleration", "tangentialAcceleration", "particleLifespan",
                             "startColorRed", "startColorAlpha", "finishColorGreen", "finishColorAlpha"}) {
        common += real(name, 2.5);
    }
    common += key("maxParticles") + "<integer>20</integer>" + key("blendFuncSource") + "<integer>770</integer>" +
              key("blendFuncDestination") + "<integer>771</integer>";
    const Bytes zipped = bqtest::gzipBytes(sheetTexturePng());
    // This string holds the gzip bytes, not the bare PNG.
    const std::string png(zipped.begin(), zipped.end());
    // Embedded textures are gzip data in base64.
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (size_t i = 0; i < png.size(); i += 3) {
        // Three bytes make 24 bits, missing ones counting as zero. The inner cast to uint8_t
        // matters where char is signed, since a byte above 127 would otherwise spread ones over
        // the upper bits.
        const uint32_t chunk = uint32_t(uint8_t(png[i])) << 16 |
                               (i + 1 < png.size() ? uint32_t(uint8_t(png[i + 1])) << 8 : 0) |
                               (i + 2 < png.size() ? uint32_t(uint8_t(png[i + 2])) : 0);
        // The 24 bits are cut into four groups of six. The gzip start 1F 8B 08 gives 7, 56, 44 and
        // 8, which are the letters H4sI. A last group of one byte ends in two padding signs, a
        // group of two bytes in one.
        base64 += alphabet[chunk >> 18 & 63];
        base64 += alphabet[chunk >> 12 & 63];
        base64 += i + 1 < png.size() ? alphabet[chunk >> 6 & 63] : '=';
        base64 += i + 2 < png.size() ? alphabet[chunk & 63] : '=';
    }
    const std::string gravity = plistText("<dict>" + common + key("emitterType") + "<integer>0</integer>" +
                                          key("textureFileName") + "<string>fire.png</string>" +
                                          key("textureImageData") + "<string>" + base64 + "</string></dict>");
    // The second emitter type brings its radius and rotation settings and has no embedded texture.
    const std::string radius = plistText("<dict>" + common + key("emitterType") + "<integer>1</integer>" +
                                         key("configName") + "<string>ring</string>" + real("maxRadius", 40) +
                                         real("minRadius", 4) + real("rotatePerSecond", 90) +
                                         "</dict>");
    return {text(gravity), text(radius)};
}

std::vector<Bytes> navMeshSeeds()
{
    const std::string floor = bqtest::buildFloorNavFile();
    // The second seed appends a GSET text section to the same file, so the reader starts from
    // inputs with and without one.
    return {text(floor), text(floor + "\nGSET\nc 1 0 1 8 0 8 0.5 1 0 1\nc 2 0 2 3 0 3 0.4 0 0 1\n")};
}

std::vector<Bytes> cookieSeeds()
{
    // The fields are separated by tabs, and the fifth is the expiry time: 0 marks a session
    // cookie, the large number lies far in the future. The #HttpOnly_ line is a cookie although it
    // begins like a comment.
    return {text("# Netscape HTTP Cookie File\n"
                 "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n"
                 ".example.test\tTRUE\t/path\tTRUE\t4102444800\ttheme\tdark\n"
                 "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t4102444800\tid\t42\n"),
            text("Set-Cookie: name=value; Domain=example.test; Path=/; Max-Age=3600\n")};
}

std::vector<Bytes> labelSeeds()
{
    // A leading byte, then UTF-8 text. The third text mixes characters of two, three and four
    // bytes; the last has a long run without a space to wrap at.
    return {Bytes{0} + text("Hello world"), Bytes{0x18} + text("A long line that must wrap\nand a second line"),
            Bytes{0x55} + text("h\xC3\xA9llo w\xC3\xB6rld \xE2\x9C\x93 \xF0\x9F\x98\x80"),
            Bytes{0xB3} + text("nospacesatallinthislongword\t\ttabs")};
}

// A save as the game writes it: a won first level, gems, flags and the version; one from a newer game.
std::vector<Bytes> saveSeeds()
{
    const std::string level = "<dict>" + key("level_index") + "<integer>0</integer>" + key("status") +
                              "<integer>4</integer>" + key("stars") + "<integer>3</integer>" + key("heroic") +
                              "<false/>" + key("iron") + "<false/></dict>";
    // Shared by both saves, so they differ in nothing but save_version.
    const std::string common = key("campaign") + "<dict>" + key("levels") + "<array>" + level + "</array></dict>" +
                               key("dizezu") + "<dict>" + key("gems") + "<integer>120</integer></dict>" +
                               key("difficulty") + "<dict>" + key("difficulty") + "<integer>1</integer></dict>" +
                               key("language") + "<integer>2</integer>" + key("mute_music") + "<true/>" +
                               key("tutorial_viewed") + "<true/>";
    return {text(plistText("<dict>" + common + key("save_version") + "<integer>4</integer></dict>")),
            text(plistText("<dict>" + common + key("save_version") + "<integer>5</integer></dict>")), Bytes{}};
}

// Edits of level 1's files, three bytes each (which number, what in its place): none; its first path node
// not a number; its gold -1, a wave's count 1e30 and the hero's x infinite (numbers of the sample as
// generated: with other content they pick other numbers).
std::vector<Bytes> levelSeeds()
{
    // The nine bytes of the last seed are three such edits.
    return {Bytes{}, Bytes{0x23, 0x5E, 0x00}, Bytes{0x2A, 0x3A, 0x05, 0x2A, 0x40, 0x03, 0x23, 0x4C, 0x01}};
}

// Answers of the consent service: the age kept, refused kinds, and containers nested past the reader's limit.
std::vector<Bytes> consentSeeds()
{
    // The hundred brackets are balanced, so depth is the one thing unusual about that text.
    return {text("{\"age\": 13}"), text("{\"age\": 13.5}"), text("[13]"), text("{\"minimum\": 13}"),
            text(std::string(100, '[') + std::string(100, ']')), Bytes{}};
}

// Header lines of the news service's answer.
std::vector<Bytes> newsSeeds()
{
    // The second answer has an empty value and one that isn't a number.
    return {text("HTTP/1.1 200 OK\nSW_last_updated_unixtime: 1700000000\nSW_refresh_id: 7\nSW_force_show: True"),
            text("HTTP/1.1 200 OK\nSW_refresh_id: \nSW_last_updated_unixtime: x"), Bytes{}};
}

// The remote values in the service's key order, zero-separated, and a values file of its own.
std::vector<Bytes> remoteConfigSeeds()
{
    const std::string prices = plistText("<dict>" + key("BQ7_POWER_UP_BOMB") + "<integer>30</integer></dict>");
    const std::string factors =
        plistText("<dict>" + key("HARD") + "<real>1.5</real>" + key("NORMAL") + "<real>3e9</real></dict>");
    // The position in this list decides which key a value belongs to, so inserting or moving one
    // shifts those after it.
    const std::string values[] = {"4", "5", prices, "true", "1.25", "2", factors, "false", "https://news.example/",
                                  "https://more.example/", "https://all.example/", "14"};
    std::string joined;
    // The separator is built by count, as appending the literal "\0" would add nothing.
    for (const std::string& value : values) joined += value + std::string(1, '\0');
    // Removes the separator after the last value, leaving 12 values with 11 zeros between them.
    joined.pop_back();
    // A number at the top of the signed 32-bit range, and text where a multiplier belongs.
    const std::string file = plistText("<dict>" + key("ask_for_rating_after_level") + "<string>2147483647</string>" +
                                       key("difficulty_multiplier") + "<string>x</string></dict>");
    return {text(joined), text(file), Bytes{}};
}

// The first byte picks the level; three edits follow.
std::vector<Bytes> kindsSeeds()
{
    // Four seeds pick a level without editing it; the last picks level 0 and adds nine bytes,
    // three for each edit.
    return {Bytes{0}, Bytes{1}, Bytes{2}, Bytes{3}, Bytes{0, 0x00, 0x10, 0x05, 0x01, 0x00, 0x00, 0x00, 0x20, 0x03}};
}

} // namespace

// Starts from a fully transparent image and sets just the alpha byte, the fourth of a pixel, for
// columns 4 to 19 of the top row and rows 4 to 19 of the left column. For i = 4 those are bytes 19
// and 515.
Bytes sheetTexturePng()
{
    bqtest::PngLayout layout;
    layout.width = 32;
    layout.height = 32;
    layout.colorType = 6;
    layout.rows.assign(32 * 32 * 4, 0);
    for (int i = 4; i < 20; ++i) {
        layout.rows[static_cast<size_t>(i) * 4 + 3] = 255;
        layout.rows[static_cast<size_t>(i) * 32 * 4 + 3] = 255;
    }
    return bqtest::encodePng(layout);
}

// The names must match those in targets(). A harness without a line here gets the empty list,
// which the replay test reports as a failure.
std::vector<Bytes> seedsFor(const std::string& target)
{
    if (target == "image") return imageSeeds();
    if (target == "plist") return plistSeeds();
    if (target == "userdefault") return userDefaultSeeds();
    if (target == "compression") return compressionSeeds();
    if (target == "bmfont") return bmfontSeeds();
    if (target == "spritesheet") return spriteSheetSeeds();
    if (target == "particles") return particleSeeds();
    if (target == "navmesh") return navMeshSeeds();
    if (target == "cookies") return cookieSeeds();
    if (target == "label") return labelSeeds();
    if (target == "save") return saveSeeds();
    if (target == "level") return levelSeeds();
    if (target == "consent") return consentSeeds();
    if (target == "news") return newsSeeds();
    if (target == "remoteconfig") return remoteConfigSeeds();
    if (target == "kinds") return kindsSeeds();
    return {};
}

} // namespace bqfuzz
