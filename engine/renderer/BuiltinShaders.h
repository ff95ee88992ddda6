// The GLSL ES 1.00 source texts of the built-in shader programs; each is compiled behind the GLProgram prologue.
#pragma once

namespace engine {
namespace shaders {

// Vertex sources.
extern const char* const POSITION_TEXTURE_COLOR_VERT;        // MVP, colour and texture coordinate
extern const char* const POSITION_TEXTURE_COLOR_NO_MVP_VERT; // the same with the projection alone (also for game effects)
extern const char* const POSITION_COLOR_VERT;
extern const char* const POSITION_COLOR_TEX_AS_POINTSIZE_VERT;
extern const char* const POSITION_TEXTURE_VERT;
extern const char* const POSITION_U_COLOR_VERT;
extern const char* const POSITION_LENGTH_TEXTURE_COLOR_VERT;
extern const char* const POSITION_TEXTURE_3D_VERT;
extern const char* const SKIN_POSITION_TEXTURE_3D_VERT;
extern const char* const POSITION_NORMAL_TEXTURE_3D_VERT;      // needs the light defines
extern const char* const SKIN_POSITION_NORMAL_TEXTURE_3D_VERT; // needs the light defines
extern const char* const PARTICLE_3D_VERT;
extern const char* const SKYBOX_3D_VERT;
extern const char* const TERRAIN_3D_VERT;
extern const char* const CAMERA_CLEAR_VERT;
extern const char* const LAYER_RADIAL_GRADIENT_VERT;

// Fragment sources.
extern const char* const POSITION_TEXTURE_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_COLOR_NO_MVP_FRAG;
extern const char* const POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG;
extern const char* const POSITION_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_FRAG;
extern const char* const POSITION_TEXTURE_U_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_A8_COLOR_FRAG;
extern const char* const POSITION_LENGTH_TEXTURE_COLOR_FRAG;
extern const char* const LABEL_DISTANCE_FIELD_NORMAL_FRAG;
extern const char* const LABEL_DISTANCE_FIELD_GLOW_FRAG;
extern const char* const UI_GRAY_SCALE_FRAG;
extern const char* const LABEL_NORMAL_FRAG;
extern const char* const LABEL_OUTLINE_FRAG;
extern const char* const COLOR_3D_FRAG;
extern const char* const COLOR_TEXTURE_3D_FRAG;
extern const char* const COLOR_NORMAL_3D_FRAG;         // needs the light defines
extern const char* const COLOR_NORMAL_TEXTURE_3D_FRAG; // needs the light defines
extern const char* const PARTICLE_TEXTURE_3D_FRAG;
extern const char* const PARTICLE_COLOR_3D_FRAG;
extern const char* const SKYBOX_3D_FRAG;
extern const char* const TERRAIN_3D_FRAG;
extern const char* const CAMERA_CLEAR_FRAG;
extern const char* const ETC1AS_POSITION_TEXTURE_COLOR_FRAG;
extern const char* const ETC1AS_POSITION_TEXTURE_GRAY_FRAG;
extern const char* const LAYER_RADIAL_GRADIENT_FRAG;

} // namespace shaders
} // namespace engine
