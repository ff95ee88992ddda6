// The 2D built-in shader sources: sprites, colour fills, labels, grey-scale, separate-alpha sprites, gradients.
#include "engine/renderer/BuiltinShaders.h"

namespace engine {
namespace shaders {

// The EN_ matrix is not declared here; it comes from the prologue. The varying names are the
// contract with the fragment source: v_fragmentColor and v_texCoord must be spelled the same
// there, or the program does not link.
const char* const POSITION_TEXTURE_COLOR_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Only the projection is applied, so the vertices must arrive already multiplied by the
// model-view. The texture coordinate is highp here to match the highp default of the NO_MVP
// fragment source.
const char* const POSITION_TEXTURE_COLOR_NO_MVP_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying highp vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EN_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The colour goes through as it is, while the point-size variant below multiplies rgb by alpha.
// The blend function has to suit whichever form the vertices hold.
const char* const POSITION_COLOR_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The point size travels in the first texture coordinate.
const char* const POSITION_COLOR_TEX_AS_POINTSIZE_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform float u_alpha;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// Passes no colour, so it fits the fragment sources that read v_texCoord alone: the plain textured
// one and the one with u_color. A fragment source that uses v_fragmentColor would fail to link
// with it.
const char* const POSITION_TEXTURE_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// One colour for the whole draw, handed over as v_fragmentColor so that POSITION_COLOR_FRAG can
// serve here too. The point size matters only when points are drawn; uniforms are 0 after linking,
// so it must be set before that.
const char* const POSITION_U_COLOR_VERT = R"(
attribute vec4 a_position;

uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// a_texcoord (lower-case c) has no fixed location: the linker places it.
const char* const POSITION_LENGTH_TEXTURE_COLOR_VERT = R"(
#ifdef GL_ES
precision lowp float;
#endif

#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

uniform float u_alpha;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texcoord;
    gl_Position = EN_MVPMatrix * a_position;
}
)";

// The position is passed on before the matrix is applied, so the fragment stage measures distance
// in the layer's own coordinates. The centre and radius uniforms must be given in that same space,
// and the gradient then follows the layer's transform.
const char* const LAYER_RADIAL_GRADIENT_VERT = R"(
attribute vec4 a_position;

#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_position = a_position;
}
)";

// GLSL ES has no default float precision in fragment shaders, hence the guarded statement. All
// four channels are multiplied: colour (0.5, 0.5, 0.5, 0.5) with texel (0.8, 0.4, 0, 1) gives
// (0.4, 0.2, 0, 0.5). To fade a premultiplied texture, the vertex rgb must therefore be scaled
// along with its alpha.
const char* const POSITION_TEXTURE_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
}
)";

// The same product at highp. Mediump guarantees a relative precision of only 2^-10, about one
// texel near the far edge of a 1024-wide texture, so large textures need the finer coordinates.
const char* const POSITION_TEXTURE_COLOR_NO_MVP_FRAG = R"(
#ifdef GL_ES
precision highp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
}
)";

// Texels at or below the threshold leave the pixel untouched.
const char* const POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform float EN_alpha_value;

void main()
{
    vec4 texColor = texture2D(EN_Texture0, v_texCoord);
    if (texColor.a <= EN_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Writes the interpolated colour untouched; whether it is premultiplied is decided by the vertex
// source it is linked with.
const char* const POSITION_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// No tint at all: vertex colours have no influence, so a fade has to come from the texture or the
// blend state.
const char* const POSITION_TEXTURE_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(EN_Texture0, v_texCoord);
}
)";

// The tint is a uniform instead of a vertex attribute, so it is the same for the whole draw. It
// starts as zero after linking, which draws transparent black until it is set.
const char* const POSITION_TEXTURE_U_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(EN_Texture0, v_texCoord) * u_color;
}
)";

// Alpha-only textures: the colour comes from the vertices, the coverage from the texture.
const char* const POSITION_TEXTURE_A8_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(EN_Texture0, v_texCoord).a);
}
)";

// A disc of radius 1 in texture coordinates.
const char* const POSITION_LENGTH_TEXTURE_COLOR_FRAG = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha holds a distance, with 0.5 on the glyph's edge. The smoothstep turns 0.46 to
// 0.54 into a soft edge: 0.5 gives half coverage, 0.48 gives about 0.16, and 0.46 or less gives
// none. The rgb is not multiplied by the coverage, so the blend has to use source alpha.
const char* const LABEL_DISTANCE_FIELD_NORMAL_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(EN_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Two ramps over one distance: alpha is the glyph itself, as in the normal version, and mu is the
// wider glow, which begins at distance 0.25 because the square root of that is 0.5. At 0.36 the
// root is 0.6, mu is about 0.10 and alpha is 0, so only a faint effect colour shows. From 0.54 up
// the text colour has replaced it entirely, and max() keeps the glyph opaque where mu is still
// below 1.
const char* const LABEL_DISTANCE_FIELD_GLOW_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(EN_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// The weights add up to 1, so white stays white while pure green becomes 0.7152. Grey is computed
// after the vertex tint, which therefore changes only the brightness; alpha passes through
// unchanged.
const char* const UI_GRAY_SCALE_FRAG = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 color = v_fragmentColor * texture2D(EN_Texture0, v_texCoord);
    float grey = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(grey, grey, grey, color.a);
}
)";

// Only the texture's alpha is read, as glyph coverage. Text alpha 0.8, coverage 0.5 and vertex
// alpha 0.5 give 0.2. The rgb stays unscaled by coverage, so blending must use source alpha.
const char* const LABEL_NORMAL_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(EN_Texture0, v_texCoord).a);
}
)";

// Glyph coverage in alpha, outline coverage in red; 0 draws the text, 1 the outline, anything else the shadow.
const char* const LABEL_OUTLINE_FRAG = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_effectColor;
uniform vec4 u_textColor;
#ifdef GL_ES
uniform lowp int u_effectType;
#else
uniform int u_effectType;
#endif

void main()
{
    vec4 texel = texture2D(EN_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (u_effectType == 0) {
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);
    } else if (u_effectType == 1) {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha * (1.0 - fontAlpha));
    } else {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);
    }
}
)";

// Colour from the first texture, alpha from the red channel of the second; colour premultiplied.
const char* const ETC1AS_POSITION_TEXTURE_COLOR_FRAG = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(EN_Texture0, v_texCoord).rgb, texture2D(EN_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// Builds the same premultiplied colour as the source above and then greys it, so the grey is
// premultiplied as well: a white texel with alpha 0.5 under a white vertex colour gives grey 0.5,
// alpha 0.5. The alpha texture must be bound for EN_Texture1.
const char* const ETC1AS_POSITION_TEXTURE_GRAY_FRAG = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(EN_Texture0, v_texCoord).rgb, texture2D(EN_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    vec4 color = v_fragmentColor * texColor;
    float grey = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(grey, grey, grey, color.a);
}
)";

// Start colour inside the expanded core, a blend out to the radius, nothing beyond it.
const char* const LAYER_RADIAL_GRADIENT_FRAG = R"(
#ifdef GL_ES
precision highp float;
#endif

uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;

varying vec4 v_position;

void main()
{
    float d = distance(v_position.xy, u_center) / u_radius;
    if (d <= u_expand) {
        gl_FragColor = u_startColor;
    } else if (d <= 1.0) {
        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
    } else {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
    }
}
)";

} // namespace shaders
} // namespace engine
