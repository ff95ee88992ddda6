// Spot overlay: the colour layer's square, its corners already in view space.
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = EN_PMatrix * a_position;
    v_fragmentColor = a_color;
}
