/*
 * Prepares the game's assets at start-up: it picks the low or high resolution sprites for the
 * device, registers the folders in which files are looked up, and hands four fragment programs to
 * the engine's program cache. Device figures come from a provider if one is set, else from the
 * engine, where environment variables can replace them. chooseSpriteFolder has to run before
 * addSearchPaths, because it sets the _spriteFolder from which the sprite subfolder paths are
 * built. The shader step depends on neither.
 */
#include "game/app/BQGameResources.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/platform/Device.h"
#include "engine/renderer/BuiltinShaders.h"
#include "engine/renderer/GLProgramCache.h"
#include "game/app/BQUtils.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace {

BQGameResources* s_instance = nullptr;

// One sprite set: the width its art is drawn for and its root folder. The folder must end in a
// slash, since subfolder names are appended to it directly.
struct SpriteResource {
    float width;
    const char* folder;
};
const SpriteResource kSD = {1024.0f, "BQ7/Sprites/SD/"};
const SpriteResource kHD = {2048.0f, "BQ7/Sprites/HD/"};
// The sprite set's width divided by this gives the content scale: 1024 / 1024 = 1 for SD and 2048
// / 1024 = 2 for HD.
constexpr float kDesignWidth = 1024.0f;

void addEach(std::vector<std::string>& paths, const std::string& prefix, std::initializer_list<const char*> names)
{
    // Plain joining with no separator added, so the slash has to come from the prefix or from the
    // name.
    for (const char* name : names) paths.push_back(prefix + name);
}

// The asset folders below the root, in lookup order.
std::vector<std::string> fixedFolders()
{
    // The order of the calls below is the lookup order, so moving a folder can change which file
    // is found when two folders hold the same name.
    std::vector<std::string> paths = {"BQ7"};
    addEach(paths, "BQ7/Animations/",
            {"Splash", "MainMenu", "Map", "Map/Heroroom", "Map/TowerRoom", "Map/Achievements", "Map/Upgrades",
             "Map/SpecialWeapons", "Map/Flag", "Map/Decos", "Map/Decos/Dwarf", "Map/Decos/Wasteland",
             "Map/Decos/Barbarians", "Map/Decos/Sapos", "Map/Offers"});
    addEach(paths, "BQ7/", {"Animations", "Animations/Levels", "Animations/Powers", "Animations/Items"});
    addEach(paths, "BQ7/Animations/Enemies/",
            {"Dinos", "Dwarves", "Barbarians", "Zidadez", "Humans", "Sapos", "Hielo", "Halloween", "Chino"});
    paths.push_back("BQ7/Animations/Races/Warmongers/Soldiers");
    addEach(paths, "BQ7/Animations/Races/Warmongers/Towers/",
            {"Archer", "Archer/Extras", "Balloon", "Balloon/Extras", "Barracks", "Barracks/Extras", "Mage",
             "Mage/Extras", "Rocket", "Rocket/Extras"});
    paths.push_back("BQ7/Animations/Races/DarkArmy/Soldiers");
    addEach(paths, "BQ7/Animations/Races/DarkArmy/Towers/",
            {"Barracks", "Archer", "Archer/Extras", "Mage", "Mage/Extras", "Artillery", "Artillery/Extras"});
    addEach(paths, "BQ7/Animations/Races/EmberLords/Towers/", {"Mage", "Mage/Extras"});
    paths.push_back("BQ7/Animations/Races/FallenOnes");
    addEach(paths, "BQ7/Animations/Races/FallenOnes/Towers/",
            {"Mage", "Mage/Extras", "Barrack", "Barrack/Extras", "Archer", "Archer/Extras"});
    addEach(paths, "BQ7/Animations/Races/",
            {"RottenForest", "WickedSisters", "Elves/Soldiers", "Elves/Towers/Barracks",
             "DeepDevils/Towers/DeepDevilsReef", "Swamp/Towers/SwampMonster", "Dinos/Towers/IgnisAltar",
             "Shaolin/Towers/ShaolinTemple"});
    addEach(paths, "BQ7/Animations/",
            {"Reinforcement", "Specials", "Specials/Soldiers", "Specials/Towers", "Specials/CarnivorousPlant", "Fx",
             "Heroes"});
    addEach(paths, "BQ7/Animations/Heroes/",
            {"Asra", "Beresad", "Jigou", "Margosa", "Mortemis", "Oloch", "Tank", "Tramin", "Veruk", "Naga", "Murglun",
             "Eiskalt", "JackOLantern", "Dianyun", "Mammoth"});
    addEach(paths, "BQ7/Animations/", {"GUI", "Comics", "Tutorial"});
    addEach(paths, "BQ7/",
            {"Level", "LevelModes", "LevelModes/Campaign", "LevelModes/Heroic", "LevelModes/Iron", "Scenes", "Bridge",
             "Settings", "Localization"});
    // This prefix has no final slash, so the empty name yields "BQ7/Sounds" itself and the others
    // bring their own slash. The "BQ7/Sounds/Packs" group below works the same way.
    addEach(paths, "BQ7/Sounds",
            {"", "/Musics", "/Fx", "/Fx/Commons", "/Fx/VoiceOver/Towers", "/Fx/VoiceOver/Heroes",
             "/Fx/VoiceOver/Reinforcements"});
    addEach(paths, "BQ7/Sounds/Fx/Enemies/",
            {"Barbarians", "Dwarves", "Zidadez", "Sapos", "Dinos", "Hielo", "Chino", "Halloween"});
    addEach(paths, "BQ7/Sounds/Fx/Towers/",
            {"DarkArmy", "EmberLords", "Warmongers", "FallenOnes", "Elves", "RottenForest", "WickedSisters",
             "DeepDevils", "SwampMonster", "Shaolin", "IgnisAltar"});
    addEach(paths, "BQ7/Sounds/Fx/", {"Map", "Heroes", "Levels", "Powers"});
    addEach(paths, "BQ7/Sounds/Packs", {"", "/Heroes", "/Towers", "/Levels", "/Reinforcements", "/Enemies", "/Powers"});
    return paths;
}

// Relative to the chosen sprite root, so both sets need the same layout: "Map/Rewards" becomes
// "BQ7/Sprites/HD/Map/Rewards" or its SD twin.
const char* const kSpriteSubfolders[] = {
    "Splash", "Loading", "MainScreen", "Gameplay/Enemies", "Gameplay/Races/Warmongers", "Gameplay/Races/DarkArmy",
    "Gameplay/Races/EmberLords", "Gameplay/Races/FallenOnes", "Gameplay/Races/RottenForest",
    "Gameplay/Races/WickedSisters", "Gameplay/Races/Elves", "Gameplay/Races/MercenaryTroll",
    "Gameplay/Races/SpiderNest", "Gameplay/Races/DeepDevils", "Gameplay/Races/Swamp", "Gameplay/Races/Shaolin",
    "Gameplay/Races/Dinos", "Gameplay/Reinforcement", "Gameplay/Powers", "Gameplay/Items", "Gameplay/Levels",
    "Gameplay/Common", "Gameplay/Gui", "Gameplay/Heroes", "Gameplay/Comics", "Map", "Map/Rewards", "Common",
};

// Put in front of each fragment program.
const char* const kFragmentHeader = R"(
#ifdef GL_ES
precision highp float;
varying lowp vec4 v_fragmentColor;
varying highp vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
)";

// The textured colour mixed towards an icy tint.
const char* const kFreezeShader = R"(
uniform float freezeMixAmount;

void main()
{
    vec4 textured = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
    vec4 icy = vec4(0.44, 0.78, 0.89, 1.0) * textured.a;
    gl_FragColor = mix(textured, icy, clamp(freezeMixAmount, 0.0, 1.0));
}
)";

// The textured colour mixed towards a colour (white for a brightness flash).
const char* const kColorMixShader = R"(
uniform float amount;
uniform vec3 color;

void main()
{
    vec4 textured = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
    gl_FragColor = mix(textured, vec4(color, 1.0) * textured.a, clamp(amount, 0.0, 1.0));
}
)";

// The red channel chooses between a light and a dark colour.
const char* const kColorMaskShader = R"(
uniform vec3 colorLight;
uniform vec3 colorDark;

void main()
{
    vec4 textured = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
    float mask = textured.r;
    gl_FragColor = (mask * vec4(colorLight, 1.0) + (1.0 - mask) * vec4(colorDark, 1.0)) * textured.a;
}
)";

// Grey, then tinted towards a colour; the amount is not clamped.
const char* const kDesaturateTintShader = R"(
uniform float mixAmount;
uniform vec3 color;

void main()
{
    vec4 textured = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
    float grey = 0.3 * textured.r + 0.59 * textured.g + 0.11 * textured.b;
    gl_FragColor = mix(vec4(grey, grey, grey, 1.0) * textured.a, vec4(color, 1.0) * textured.a, mixAmount);
}
)";

// A program's name in the cache and the body of its fragment program, without the shared header
// that loadShaders puts in front.
struct CustomShader {
    const char* name;
    const char* fragment;
};
// The names are the keys under which the programs are looked up, so renaming one here means
// renaming it wherever it is requested.
const CustomShader kCustomShaders[] = {
    {"bqShaderFreeze", kFreezeShader},
    {"bqShaderColorMix", kColorMixShader},
    {"bqShaderColorMask", kColorMaskShader},
    {"bqShaderDesaturateTint", kDesaturateTintShader},
};

// The variable's number when it holds one; otherwise the device's own figure.
long overridden(const char* variable, long deviceValue)
{
    const char* text = std::getenv(variable);
    // A variable set to nothing counts as unset and is not reported as an error.
    if (text == nullptr || *text == '\0') return deviceValue;
    char* end = nullptr;
    // Cleared first because strtol sets errno on overflow but leaves it alone on success.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Text after the digits, an overflow or a minus sign discards the whole value: "512" is taken,
    // while "512MB" is logged and the device's figure kept. Zero is accepted.
    if (errno != 0 || *end != '\0' || value < 0) {
        engine::log("ERROR: %s=%s is not a number, ignored", variable, text);
        return deviceValue;
    }
    return value;
}

} // namespace

BQGameResources* BQGameResources::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameResources();
    return s_instance;
}

void BQGameResources::destroyInstance()
{
    // Deleting null does nothing, so this may be called before the first getInstance or twice in a
    // row.
    delete s_instance;
    s_instance = nullptr;
}

BQDeviceCapabilities BQGameResources::readDeviceCapabilities()
{
    BQDeviceCapabilities device;
    // Each figure is overridden separately, so one variable can be set to try a limit while the
    // other two still describe the real device.
    device.maxTextureSize =
        static_cast<int>(overridden("BQ_MAX_TEXTURE_SIZE", engine::Configuration::getInstance()->getMaxTextureSize()));
    device.dpi = static_cast<int>(overridden("BQ_DPI", engine::Device::getDPI()));
    device.memoryMB = static_cast<unsigned int>(overridden("BQ_MEMORY_MB", BQUtils::getPhysicalMemoryMB()));
    return device;
}

void BQGameResources::chooseSpriteFolder()
{
    // A provider replaces the whole reading, environment variables included, and must be in place
    // before this call to have an effect.
    const BQDeviceCapabilities device = _provider ? _provider() : readDeviceCapabilities();
    // One weak figure is enough for SD. A screen of 320 dpi with 2048 MB and 4096 textures gets
    // HD; the same device with a texture limit of exactly 2048 gets SD, as does one with exactly
    // 512 MB, whereas exactly 240 dpi still passes.
    const bool sd = device.dpi < 240 || device.memoryMB <= 512 || device.maxTextureSize <= 2048;
    const SpriteResource& resource = sd ? kSD : kHD;
    engine::FileUtils::getInstance()->addSearchPath(resource.folder, true);
    // Kept for addSearchPaths, which builds the sprite subfolder paths from it.
    _spriteFolder = resource.folder;
    // The scale must come from the same resource as the folder; a mismatch would draw the sprites
    // at twice or half their intended size.
    engine::Director::getInstance()->setContentScaleFactor(resource.width / kDesignWidth);
    if (!sd) _hd = true;
    BQUtils::setCrashReportValue("hd", _hd ? "true" : "false");
}

void BQGameResources::addSearchPaths()
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The shared folders are registered ahead of the sprite subfolders and do not depend on the
    // resolution.
    for (const std::string& path : fixedFolders()) files->addSearchPath(path, false);
    // Needs chooseSpriteFolder to have run, otherwise these paths are not built on the chosen
    // set's root.
    for (const char* subfolder : kSpriteSubfolders) files->addSearchPath(_spriteFolder + subfolder, false);
}

void BQGameResources::loadShaders()
{
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    // One vertex program for all four: positions already in world space, colour and texture coordinate
    // passed through. Each is compiled when first looked up, so start-up pays for none of them; one that does
    // not build then leaves no program under its name.
    for (const CustomShader& shader : kCustomShaders) {
        // The header goes first because the bodies use v_fragmentColor and v_texCoord, which are
        // declared only there, and GLSL wants a declaration before its use. A new body should
        // therefore not declare them again.
        cache->addGLProgramFromSources(shader.name, engine::shaders::POSITION_TEXTURE_COLOR_NO_MVP_VERT,
                                       std::string(kFragmentHeader) + shader.fragment);
    }
}
