// End credits backdrop: a slow violet horizon that swells and widens with the music's loudness
// (channel 0, the music: the bass has gone quiet by then, the pads have not), drifting dust and
// a faint scrolling grid lit by the "horizon" track (channel 1, the tracks).
#include "include/uniforms.wgsl"
#include "include/music.wgsl"
@group(1) @binding(0) var t_music: texture_2d<f32>;
@group(1) @binding(2) var t_tracks: texture_2d<f32>;

// The swell: the loudness over the range it takes in the closing bars (about -33 to -15 dBFS).
fn swell() -> f32 {
    return smoothstep(0.45, 0.75, music_loudness(t_music));
}

fn hash(p: vec2<f32>) -> f32 {
    return fract(sin(dot(p, vec2<f32>(41.3, 289.1))) * 43758.5453);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y;
    let horizon = 0.12;
    let loud = swell();
    let grid_light = 0.4 + textureLoad(t_tracks, vec2<u32>(1u, 0u), 0).r;
    var col = vec3<f32>(0.01, 0.005, 0.02) +
              vec3<f32>(0.25, 0.05, 0.3) * exp(-abs(p.y - horizon) * mix(14.0, 6.0, loud)) * (0.4 + 1.2 * loud);
    // Floor grid below the horizon, scrolling towards the viewer.
    if (p.y > horizon) {
        let z = 0.3 / (p.y - horizon + 0.001);
        let g = abs(fract(vec2<f32>(p.x * z, z + t * 0.8)) - 0.5);
        let line = exp(-min(g.x, g.y) * 40.0 / z) * exp(-z * 0.15);
        col += vec3<f32>(0.7, 0.1, 0.6) * line * 0.6 * grid_light;
    }
    // Dust: sparse cells each holding one drifting, twinkling mote.
    for (var layer = 1; layer <= 3; layer++) {
        let s = f32(layer) * 9.0;
        let q = p * s + vec2<f32>(t * 0.05 * f32(layer), -t * 0.1);
        let id = floor(q);
        let h = hash(id + f32(layer) * 17.0);
        let d = length(fract(q) - 0.5 - (vec2<f32>(h, fract(h * 13.1)) - 0.5) * 0.6);
        col += vec3<f32>(0.6, 0.7, 1.0) * exp(-d * 30.0) * step(0.7, h) * (0.5 + 0.5 * sin(t * 2.0 + h * 40.0));
    }
    return vec4<f32>(col, 1.0);
}
