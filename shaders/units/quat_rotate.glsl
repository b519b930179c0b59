// quat_rotate: rotation by a unit quaternion. Provides pQuatRotate(inout v, q), which turns v in
// place by q = (vector part xyz, scalar part w). Needs nothing.

void pQuatRotate(inout vec3 v, vec4 q) {
    vec3 t = 2 * cross(q.xyz, v);
    v += q.w * t + cross(q.xyz, t);
}
