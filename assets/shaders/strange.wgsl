// A strange attractor seen through orbit traps: each pixel is pushed 24 times through a
// Clifford map whose constants drift, and glows where the orbit passes close to it. With the
// music input in channel 0, every kick is a gust: the constants are blown off their drift, so
// the lines shift, and the glow widens and brightens with it; without it (the 1 x 1 dummy) the
// attractor only drifts.
#include "include/uniforms.wgsl"
#include "include/music.wgsl"
@group(1) @binding(0) var t_music: texture_2d<f32>;

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let gust = music_kick_if_given(t_music);
    let t = u.time * 0.05;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y * 4.2;
    let k = vec4<f32>(-1.4 + sin(t) * 0.2, 1.6 + cos(t * 1.3) * 0.2, 1.0 + sin(t * 0.7) * 0.3, 0.7) +
            vec4<f32>(0.03, -0.02, 0.04, 0.0) * gust;
    var z = p * 0.5;
    var trap = 1e3;
    var hue = 0.0;
    for (var i = 0; i < 24; i++) {
        z = vec2<f32>(sin(k.x * z.y) + k.z * cos(k.x * z.x), sin(k.y * z.x) + k.w * cos(k.y * z.y));
        let d = length(z - p);
        if (d < trap) { trap = d; hue = f32(i) / 24.0; }
    }
    let glow = exp(-trap * (9.0 - 4.0 * u.effect1 - 2.5 * gust));
    let col = (vec3<f32>(0.5) + 0.5 * cos(6.2831 * (hue + vec3<f32>(0.55, 0.75, 0.95)))) * glow;
    return vec4<f32>(col * (1.4 + 1.0 * gust), 1.0);
}
