// The all-purpose effect. With a picture in channel 0 it polishes it: a little chromatic split,
// a soft glow and a slow zoom, so it can also stand in a feedback chain (it keeps the picture,
// it does not add to it). With the music input in channel 0 (512 x 2 texels, which no picture
// or buffer is) it draws its own neon tunnel of rings, which surges forward and flares on every
// kick and brightens with the loudness; with nothing bound (the 1 x 1 dummy) the same tunnel
// pulses on a 120 BPM clock of its own. A picture flares with the kick when channel 1 holds the
// music input. effect1 strengthens all of them.
#include "include/uniforms.wgsl"
#include "include/channel1.wgsl"
#include "include/music.wgsl"

// `surge` moves the rings towards the viewer (a fraction of a ring).
fn tunnel(p: vec2<f32>, t: f32, surge: f32) -> vec3<f32> {
    let r = length(p) + 1e-4;
    let a = atan2(p.y, p.x);
    let z = 0.35 / r + t * 0.9 + surge;
    let rings = pow(abs(sin(z * 6.2831)), 24.0);
    let spokes = pow(abs(sin(a * 6.0 + z * 2.0 + sin(t * 0.5) * 2.0)), 40.0);
    let hue = vec3<f32>(0.5) + 0.5 * cos(6.2831 * (vec3<f32>(0.0, 0.33, 0.67) + z * 0.15 + a * 0.08));
    let depth = smoothstep(0.0, 0.6, r);
    return hue * (rings * 1.2 + spokes * 0.5) * depth + vec3<f32>(0.05, 0.0, 0.08) * (1.0 - depth);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let uv = frag.xy / u.resolution;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y;
    let music_in_0 = is_music(t_channel0);
    let has_input = textureDimensions(t_channel0).x > 1u && !music_in_0;
    let d = uv - 0.5;
    let zoom = 1.0 - 0.004 * (1.0 + u.effect1);
    let split = d * 0.004 * (0.5 + u.effect1);
    let c = (d * zoom) + 0.5;
    // Explicit level 0: the input is usually a one-level buffer, and an anisotropic footprint
    // would blur it a little more on every trip round a feedback loop.
    let g = textureSampleLevel(t_channel0, s_channel0, c, 0.0).g;
    let r = textureSampleLevel(t_channel0, s_channel0, c + split, 0.0).r;
    let b = textureSampleLevel(t_channel0, s_channel0, c - split, 0.0).b;
    let blur = textureSampleLevel(t_channel0, s_channel0, c, 3.0).rgb;
    // The glow is a max with a dimmed blur, never a sum: in a feedback loop a sum would grow
    // every frame until the picture burns out.
    let picture = max(vec3<f32>(r, g, b), blur * (0.55 + 0.3 * clamp(u.effect1, 0.0, 1.0))) *
                  (1.0 + 1.5 * music_kick_if_given(t_channel1));
    var own: vec3<f32>;
    if (music_in_0) {
        let kick = music_kick(t_channel0);
        let loud = smoothstep(0.7, 0.95, music_loudness(t_channel0));
        own = tunnel(p, t, 0.12 * kick) * (0.45 + 0.25 * loud + 1.1 * kick * (0.5 + u.effect1));
    } else {
        let beat = exp(-fract(t * 2.0) * 4.0);
        own = tunnel(p, t, 0.0) * (0.8 + 0.4 * beat * (0.5 + u.effect1));
    }
    return vec4<f32>(select(own, picture, has_input), 1.0);
}
