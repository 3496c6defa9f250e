// Liquid chrome: metaballs lit by an environment made from channel 0 (the mirelo painting),
// smeared over the previous frames read from channel 1 (a feedback buffer). With the music
// input in channel 2, every kick sends a ripple across the chrome and makes it flare; without it
// (the 1 x 1 dummy) the blobs only flow. effect1 adds drive to the blobs.
#include "include/uniforms.wgsl"
#include "include/channel1.wgsl"
#include "include/music.wgsl"
@group(1) @binding(4) var t_music: texture_2d<f32>;

fn field(p: vec2<f32>, t: f32) -> f32 {
    var v = 0.0;
    for (var i = 0; i < 6; i++) {
        let fi = f32(i);
        let c = vec2<f32>(sin(t * (0.31 + fi * 0.07) + fi * 1.7) * 0.9,
                          cos(t * (0.23 + fi * 0.05) + fi * 2.3) * 0.45);
        let r = 0.16 + 0.05 * sin(fi * 3.1 + t);
        v += r * r / dot(p - c, p - c);
    }
    return v;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time * (1.0 + 0.5 * u.effect1);
    let uv = frag.xy / u.resolution;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y;
    let e = 2.0 / u.resolution.y;
    let f = field(p, t);
    let grad = vec2<f32>(field(p + vec2<f32>(e, 0.0), t) - f, field(p + vec2<f32>(0.0, e), t) - f) / e;
    // Height from the field gives a normal; reflecting the view looks up the painting.
    // The ripple: rings running out from the centre while the kick lasts.
    let beat = music_kick_if_given(t_music);
    let ripple = sin(length(p) * 38.0 - u.time * 14.0) * 0.35 * beat;
    let n = normalize(vec3<f32>(-grad * 0.04 + normalize(p + vec2<f32>(1e-4)) * ripple, 1.0));
    let r = reflect(vec3<f32>(p * 0.6, -1.0), n);
    let env_uv = vec2<f32>(atan2(r.x, -r.z) / 6.2831 + t * 0.02, r.y * 0.5 + 0.5);
    let env = pow(textureSample(t_channel0, s_channel0, env_uv).rgb, vec3<f32>(2.2));
    let inside = smoothstep(0.95, 1.05, f);
    let rim = smoothstep(0.6, 1.0, f) * (1.0 - inside);
    // The trail: last frame, pulled slightly towards the centre and darkened.
    let back = textureSampleLevel(t_channel1, s_channel1, (uv - 0.5) * 0.985 + 0.5, 0.0).rgb;
    let spec = pow(max(n.z, 0.0), 60.0) * inside;
    var col = back * 0.8;
    col = mix(col, (env * 1.1 + spec) * (1.0 + 1.2 * beat), inside);
    // The flare spills outside the blobs too, lighting the trail they leave.
    col += env * 0.1 * beat * (1.0 - inside);
    // Small, because the trail feeds it back: it settles at about four times this.
    col += rim * vec3<f32>(0.9, 0.2, 0.7) * 0.12;
    return vec4<f32>(col, 1.0);
}
