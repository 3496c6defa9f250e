// The mirelo painting, alive: the picture in channel 0 flows through a slowly turning
// kaleidoscope and a domain warp; the colours are pushed towards neon and the ink veins shine.
// With the music input in channel 1, every kick folds the kaleidoscope a notch further, pushes
// the warp and lights the veins; without it (the 1 x 1 dummy) the painting only drifts.
// effect1 deepens the warp.
#include "include/uniforms.wgsl"
#include "include/channel0.wgsl"
#include "include/music.wgsl"
@group(1) @binding(2) var t_music: texture_2d<f32>;

fn warp(p: vec2<f32>, t: f32) -> vec2<f32> {
    var q = p;
    for (var i = 0; i < 3; i++) {
        let fi = f32(i) + 1.0;
        q += vec2<f32>(sin(q.y * 2.1 * fi + t * 0.7), cos(q.x * 1.7 * fi - t * 0.5)) * 0.12 / fi;
    }
    return q;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let beat = music_kick_if_given(t_music);
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y;
    // Six-fold mirror around the centre, turning; a kick twists it a little further.
    let r = length(p);
    var a = atan2(p.y, p.x) + t * 0.05 + beat * 0.12;
    let seg = 6.2831 / 6.0;
    a = abs((a - seg * floor(a / seg)) - seg * 0.5);
    let k = vec2<f32>(cos(a), sin(a)) * r;
    let amount = 0.6 + u.effect1 + 0.15 * beat;
    let q = warp(k * 1.4, t) * amount + vec2<f32>(t * 0.02, 0.0);
    let tex = pow(textureSample(t_channel0, s_channel0, q).rgb, vec3<f32>(2.2));
    let luma = dot(tex, vec3<f32>(0.3, 0.6, 0.1));
    // Push saturation, and let the brightest strands burn.
    // A slow hue walk keeps the long scene from settling on one colour.
    let hue = 0.5 + 0.5 * cos(6.2831 * (vec3<f32>(0.0, 0.33, 0.67) + t * 0.03 + r * 0.3));
    var col = mix(vec3<f32>(luma), tex, 1.3) * 1.3 * mix(vec3<f32>(1.0), hue * 1.5, 0.45);
    col += vec3<f32>(1.0, 0.4, 0.9) * smoothstep(0.25, 0.6, luma) * (0.8 + 1.2 * beat);
    col *= (1.0 - smoothstep(0.4, 1.2, r) * 0.7) * (1.0 + 1.0 * beat);
    return vec4<f32>(max(col, vec3<f32>(0.0)), 1.0);
}
