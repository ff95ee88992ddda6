// Spot overlay: clear inside a circle of radius lightSize (window pixels) around position, darkened by
// darkness outside it, with a soft rim just inside the circle.
varying lowp vec4 v_fragmentColor;

uniform vec2 position;
uniform float lightSize;
uniform float darkness;

void main()
{
    float distanceToSpot = distance(gl_FragCoord.xy, position);
    float shade = darkness * smoothstep(0.85 * lightSize, lightSize, distanceToSpot);
    // Premultiplied: the layer's colour scaled by the shade.
    gl_FragColor = vec4(v_fragmentColor.rgb * shade, shade);
}
