// ao_apply: the firefly-filtered colour darkened by the blurred occlusion, which is half the
// size and magnified bilinearly.

// input ao: float, 640x360
// input color: vec3

layout(location = 0) out vec3 out_color;

void main() { out_color = texelAt(color, ivec2(0)).rgb * textureLod(ao, tc, 0.).r; }
