// The 3D built-in shader sources: plain and skinned meshes, lit meshes, particles, skybox, terrain, camera clear.
#include "engine/renderer/BuiltinShaders.h"

#include <array>
#include <cstddef>

namespace engine {
namespace shaders {

namespace {

// Compile-time concatenation, so the composed sources stay constant texts like the others.
template <std::size_t... Sizes>
constexpr std::array<char, (Sizes + ...) - sizeof...(Sizes) + 1> join(const char (&... parts)[Sizes])
{
    // Each literal's size counts its closing zero; the length drops all of them and adds one back.
    // For "ab" and "cde" that is 3 + 4 - 2 + 1 = 6: five characters and one terminator. The braces
    // fill the array with zeros, which C++17 also needs, as a constexpr function may not leave a
    // local uninitialised.
    std::array<char, (Sizes + ...) - sizeof...(Sizes) + 1> text{};
    std::size_t at = 0;
    // The parts are arrays of different sizes, so they are turned into plain pointers to fit one
    // list. Copying stops at each part's zero, which keeps terminators out of the middle of the
    // text, where they would cut the shader short.
    for (const char* part : {static_cast<const char*>(parts)...}) {
        while (*part != '\0') text[at++] = *part++;
    }
    // The last element was never written and is still zero, so data() can be used as an ordinary C
    // string.
    return text;
}

} // namespace

// Skinning: up to four joints of a 60-joint palette, three rows per joint; later joints only while weighted.
constexpr char kSkinning[] = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

uniform vec4 u_matrixPalette[180];

vec4 skinRow0;
vec4 skinRow1;
vec4 skinRow2;

void addJoint(float weight, float joint)
{
    int row = int(joint) * 3;
    skinRow0 += u_matrixPalette[row] * weight;
    skinRow1 += u_matrixPalette[row + 1] * weight;
    skinRow2 += u_matrixPalette[row + 2] * weight;
}

void computeSkinRows()
{
    skinRow0 = vec4(0.0);
    skinRow1 = vec4(0.0);
    skinRow2 = vec4(0.0);
    addJoint(a_blendWeight.x, a_blendIndex.x);
    if (a_blendWeight.y > 0.0) {
        addJoint(a_blendWeight.y, a_blendIndex.y);
        if (a_blendWeight.z > 0.0) {
            addJoint(a_blendWeight.z, a_blendIndex.z);
            if (a_blendWeight.w > 0.0) {
                addJoint(a_blendWeight.w, a_blendIndex.w);
            }
        }
    }
}

vec4 skinPosition(vec3 position)
{
    vec4 p = vec4(position, 1.0);
    return vec4(dot(p, skinRow0), dot(p, skinRow1), dot(p, skinRow2), 1.0);
}

vec3 skinDirection(vec3 direction)
{
    vec4 d = vec4(direction, 0.0);
    return vec3(dot(d, skinRow0), dot(d, skinRow1), dot(d, skinRow2));
}
)";

// Lit vertex stage: light vectors per light, in eye space or, with normal mapping, in the tangent frame.
constexpr char kLightingVertex[] = R"(
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 && defined(USE_NORMAL_MAPPING)
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#ifndef USE_NORMAL_MAPPING
varying vec3 v_normal;
#endif

vec3 tangentFrame(vec3 v, vec3 tangent, vec3 binormal, vec3 normal)
{
    return vec3(dot(v, tangent), dot(v, binormal), dot(v, normal));
}

void passLighting(vec4 ePosition, vec3 normal, vec3 tangent, vec3 binormal)
{
#ifdef USE_NORMAL_MAPPING
    vec3 eTangent = normalize(EN_NormalMatrix * tangent);
    vec3 eBinormal = normalize(EN_NormalMatrix * binormal);
    vec3 eNormal = normalize(EN_NormalMatrix * normal);
#else
    v_normal = EN_NormalMatrix * normal;
#endif
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 && defined(USE_NORMAL_MAPPING)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        v_dirLightDirection[i] = tangentFrame(u_DirLightSourceDirection[i], eTangent, eBinormal, eNormal);
    }
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = u_PointLightSourcePosition[i] - ePosition.xyz;
#ifdef USE_NORMAL_MAPPING
        toLight = tangentFrame(toLight, eTangent, eBinormal, eNormal);
#endif
        v_vertexToPointLightDirection[i] = toLight;
    }
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = u_SpotLightSourcePosition[i] - ePosition.xyz;
#ifdef USE_NORMAL_MAPPING
        toLight = tangentFrame(toLight, eTangent, eBinormal, eNormal);
        v_spotLightDirection[i] = tangentFrame(u_SpotLightSourceDirection[i], eTangent, eBinormal, eNormal);
#endif
        v_vertexToSpotLightDirection[i] = toLight;
    }
#endif
}
)";

// Lit fragment stage: ambient plus one Lambert term per light, attenuated by range and, for spots, by cone.
constexpr char kLightingFragment[] = R"(
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#else
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#else
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
uniform vec3 u_AmbientLightSourceColor;
#ifndef USE_NORMAL_MAPPING
varying vec3 v_normal;
#endif

vec3 lambert(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}

vec4 litColor(vec3 normal)
{
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = v_dirLightDirection[i];
#else
        vec3 direction = u_DirLightSourceDirection[i];
#endif
        combined.rgb += lambert(normal, -normalize(direction * 2.0), u_DirLightSourceColor[i], 1.0);
    }
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToPointLightDirection[i]);
        combined.rgb += lambert(normal, toLight, u_PointLightSourceColor[i], attenuation);
    }
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = normalize(v_spotLightDirection[i] * 2.0);
#else
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
#endif
        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
        float cone = smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                dot(spotDirection, -toLight));
        attenuation = clamp(attenuation * cone, 0.0, 1.0);
        combined.rgb += lambert(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combined;
}
)";

// The vertical texture coordinate is flipped here, 0.25 becoming 0.75, so the fragment sources use
// TextureCoordOut as it comes. That name differs from the 2D v_texCoord, so 2D fragment sources
// that sample through it do not link with this one.
const char* const POSITION_TEXTURE_3D_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The position is a vec3, unlike in the unskinned source, because skinPosition takes three
// components and adds w = 1 itself. The blend weights and indices are declared in the skinning
// part, so they must not be repeated here.
constexpr char kSkinPositionTextureHead[] = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;
)";

// computeSkinRows has to run first: it fills the global rows that skinPosition reads, and they
// hold nothing defined before that. Nothing normalises the weights, so they should add up to 1; a
// total of 0.5 would halve the skinned position. Skinning happens in model space, before the
// matrix.
constexpr char kSkinPositionTextureMain[] = R"(
void main()
{
    computeSkinRows();
    gl_Position = EN_MVPMatrix * skinPosition(a_position);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// GLSL needs a function declared before it is called, so the skinning part stands ahead of main.
// Joint n takes palette rows 3n to 3n + 2: joint 2 reads rows 6 to 8, and joint 59, the last that
// fits, reads 177 to 179.
constexpr auto kSkinPositionTexture = join(kSkinPositionTextureHead, kSkinning, kSkinPositionTextureMain);
// The array is a namespace-scope constant, so the pointer stays valid for the whole run. It is
// also set at compile time, so static initialisers in other sources can already read it.
const char* const SKIN_POSITION_TEXTURE_3D_VERT = kSkinPositionTexture.data();

// Tangent and binormal exist only with USE_NORMAL_MAPPING. The define must be the same for the
// vertex and the fragment stage, since it also decides which varyings the lighting parts declare.
constexpr char kPositionNormalTextureHead[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif

varying vec2 TextureCoordOut;
)";

// Model-view and projection are applied separately because the lighting needs the eye-space
// position in between. Without normal mapping there are no tangent attributes; the zero vectors
// merely fill parameters that passLighting then leaves unread.
constexpr char kPositionNormalTextureMain[] = R"(
void main()
{
    vec4 ePosition = EN_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    passLighting(ePosition, a_normal, a_tangent, a_binormal);
#else
    passLighting(ePosition, a_normal, vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = EN_PMatrix * ePosition;
}
)";

// The lighting part tests the MAX_..._LIGHT_NUM counts with #if, so those defines must come before
// this text. A count of 0 removes that light's uniforms, varyings and loop, which avoids
// zero-length arrays.
constexpr auto kPositionNormalTexture = join(kPositionNormalTextureHead, kLightingVertex, kPositionNormalTextureMain);
const char* const POSITION_NORMAL_TEXTURE_3D_VERT = kPositionNormalTexture.data();

// The attributes match those of the unskinned lit source except for the position, which is a vec3
// for skinPosition.
constexpr char kSkinPositionNormalTextureHead[] = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif

varying vec2 TextureCoordOut;
)";

// Position and directions are skinned in model space, and only then taken to eye space. Directions
// go through with w = 0, so a joint's translation moves the vertex but does not tilt its normal.
// Their length may change on the way: passLighting normalises them for normal mapping, and
// otherwise the fragment stage normalises v_normal.
constexpr char kSkinPositionNormalTextureMain[] = R"(
void main()
{
    computeSkinRows();
    vec4 ePosition = EN_MVMatrix * skinPosition(a_position);
#ifdef USE_NORMAL_MAPPING
    passLighting(ePosition, skinDirection(a_normal), skinDirection(a_tangent), skinDirection(a_binormal));
#else
    passLighting(ePosition, skinDirection(a_normal), vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = EN_PMatrix * ePosition;
}
)";

// Skinning and lighting do not use each other, so their relative order is free; both must precede
// main, which calls into each.
constexpr auto kSkinPositionNormalTexture =
    join(kSkinPositionNormalTextureHead, kSkinning, kLightingVertex, kSkinPositionNormalTextureMain);
const char* const SKIN_POSITION_NORMAL_TEXTURE_3D_VERT = kSkinPositionNormalTexture.data();

// Only the projection is applied, so particle positions must already be in eye space. ColorOut
// feeds both particle fragment sources, while TextureCoordOut is read by the textured one alone.
const char* const PARTICLE_3D_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;
varying vec4 ColorOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = EN_PMatrix * a_position;
}
)";

// Drawn at the far plane; the rotated position is the look-up direction.
const char* const SKYBOX_3D_VERT = R"(
uniform mat4 u_cameraRot;

attribute vec3 a_position;

varying vec3 v_reflect;

void main()
{
    vec4 reflected = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = reflected.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// The normal is handed on without any matrix, so it stays in the terrain's own space, and
// u_lightDir in the fragment source has to be given in that space too. Texture coordinates are not
// flipped here, unlike in the mesh sources.
const char* const TERRAIN_3D_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
#else
varying vec2 v_texCoord;
varying vec3 v_normal;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Positions are already in clip space; only the depth is set.
const char* const CAMERA_CLEAR_VERT = R"(
uniform float depth;

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying mediump vec4 v_color;
#else
varying vec2 v_texCoord;
varying vec4 v_color;
#endif

void main()
{
    gl_Position = a_position;
    gl_Position.z = depth;
    gl_Position.w = 1.0;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Reads no varying, so it links with any of the mesh vertex sources. It has no precision statement
// of its own; on GLSL ES the default float precision must be set by the text compiled ahead of it.
const char* const COLOR_3D_FRAG = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Works with the plain and the skinned textured vertex source alike, since both write
// TextureCoordOut, already flipped. u_color scales alpha as well as rgb, so it also controls the
// fade.
const char* const COLOR_TEXTURE_3D_FRAG = R"(
varying vec2 TextureCoordOut;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(EN_Texture0, TextureCoordOut) * u_color;
}
)";

// With all three light counts at 0 the plain colour is drawn, without even the ambient term.
// Otherwise ambient 0.2 plus a light contributing 0.5 gives 0.7, and a u_color channel of 0.5 ends
// as 0.35. Interpolation shortens normals, so v_normal is normalised again. As v_normal is missing
// under USE_NORMAL_MAPPING, a lit build of this source must leave that define out.
constexpr char kColorNormalMain[] = R"(
uniform vec4 u_color;

void main()
{
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0
    gl_FragColor = u_color * litColor(normalize(v_normal));
#else
    gl_FragColor = u_color;
#endif
}
)";

// The lighting part comes first because it declares both v_normal and litColor, which main uses.
constexpr auto kColorNormal = join(kLightingFragment, kColorNormalMain);
const char* const COLOR_NORMAL_3D_FRAG = kColorNormal.data();

// The normal map needs a texture unit of its own: a sampler uniform starts at unit 0 after
// linking, so the caller has to assign it.
constexpr char kColorNormalTextureHead[] = R"(
varying vec2 TextureCoordOut;
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#endif
)";

// A normal map stores components as 0 to 1, and 2t - 1 brings them back to -1 to 1: texel (0.5,
// 0.5, 1) becomes (0, 0, 1), the undisturbed surface. That normal lies in the tangent frame, which
// is why passLighting turned the light vectors into the same frame. litColor returns alpha 1, so
// the alpha comes from texture and u_color alone.
constexpr char kColorNormalTextureMain[] = R"(
uniform vec4 u_color;

void main()
{
    vec4 color = texture2D(EN_Texture0, TextureCoordOut) * u_color;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(2.0 * texture2D(u_normalTex, TextureCoordOut).xyz - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    gl_FragColor = color * litColor(normal);
#else
    gl_FragColor = color;
#endif
}
)";

// The lighting part sits between the declarations and main, and v_normal or the tangent-frame
// varyings come from it.
constexpr auto kColorNormalTexture = join(kColorNormalTextureHead, kLightingFragment, kColorNormalTextureMain);
const char* const COLOR_NORMAL_TEXTURE_3D_FRAG = kColorNormalTexture.data();

// Texture, particle colour and u_color are multiplied channel by channel, so any of the three with
// alpha 0 makes the particle's alpha 0.
const char* const PARTICLE_TEXTURE_3D_FRAG = R"(
varying vec2 TextureCoordOut;
varying vec4 ColorOut;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(EN_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// The untextured counterpart: it leaves out TextureCoordOut, which a vertex source may write
// without the fragment source reading it.
const char* const PARTICLE_COLOR_3D_FRAG = R"(
varying vec4 ColorOut;

uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// A cube map lookup depends only on the direction of v_reflect and not on its length, so the
// interpolated vector needs no normalising.
const char* const SKYBOX_3D_FRAG = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;

varying vec3 v_reflect;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Up to four detail layers weighted by the alpha map, lit by one direction and an optional light map.
const char* const TERRAIN_3D_FRAG = R"(
#ifdef GL_ES
precision mediump float;
#endif

uniform vec3 u_color;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;

varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    vec4 lightColor = vec4(1.0, 1.0, 1.0, 1.0);
    if (u_has_light_map > 0) {
        lightColor = texture2D(u_lightMap, v_texCoord);
    }
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// Writes only the colour; the depth comes from the vertex source's depth uniform. With w = 1 and
// the default depth range, -1 lands on 0, 0 on 0.5 and 1 on 1 in the depth buffer.
const char* const CAMERA_CLEAR_FRAG = R"(
varying vec2 v_texCoord;
varying vec4 v_color;

void main()
{
    gl_FragColor = v_color;
}
)";

} // namespace shaders
} // namespace engine
