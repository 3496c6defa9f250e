// A strange attractor seen through orbit traps: each pixel is pushed 24 times through a
// Clifford map whose constants drift, and glows where the orbit passes close to it.
#include "include/uniforms.wgsl"

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time * 0.05;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y * 4.2;
    let k = vec4<f32>(-1.4 + sin(t) * 0.2, 1.6 + cos(t * 1.3) * 0.2, 1.0 + sin(t * 0.7) * 0.3, 0.7);
    var z = p * 0.5;
    var trap = 1e3;
    var hue = 0.0;
    for (var i = 0; i < 24; i++) {
        z = vec2<f32>(sin(k.x * z.y) + k.z * cos(k.x * z.x), sin(k.y * z.x) + k.w * cos(k.y * z.y));
        let d = length(z - p);
        if (d < trap) { trap = d; hue = f32(i) / 24.0; }
    }
    let glow = exp(-trap * (9.0 - 4.0 * u.effect1));
    let col = (vec3<f32>(0.5) + 0.5 * cos(6.2831 * (hue + vec3<f32>(0.55, 0.75, 0.95)))) * glow;
    return vec4<f32>(col * 1.4, 1.0);
}
