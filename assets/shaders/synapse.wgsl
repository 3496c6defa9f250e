// Neural filaments: a warped noise field whose level lines become thin glowing fibres, with
// nodes that fire with the hi-hats (channel 0, the music: its bands around 7 to 11 kHz) and
// fibres that brighten with the loudness and flare with the kick drum. Each node listens to one band of the hats and has its
// own threshold, so a soft hat lights a few nodes and a hard one many, and a firing node swells
// to a few pixels' glow at any size. effect1 raises the firing.
#include "include/uniforms.wgsl"
#include "include/music.wgsl"
@group(1) @binding(0) var t_music: texture_2d<f32>;

// How hard the node with hash `h` fires: its band's smoothed level (band 430 + 35 h, within
// about 7 to 11 kHz) past its own threshold.
fn node_fire(h: vec2<f32>) -> f32 {
    let band = 430u + min(u32(h.x * 35.0), 34u);
    let level = textureLoad(t_music, vec2<u32>(band, 0u), 0).g;
    let threshold = 0.03 + 0.12 * h.y;
    return smoothstep(threshold, threshold + 0.08, level);
}

fn hash2(p: vec2<f32>) -> vec2<f32> {
    let q = vec2<f32>(dot(p, vec2<f32>(127.1, 311.7)), dot(p, vec2<f32>(269.5, 183.3)));
    return fract(sin(q) * 43758.5453);
}

fn noise(p: vec2<f32>) -> f32 {
    let i = floor(p);
    let f = fract(p);
    let w = f * f * (3.0 - 2.0 * f);
    let a = hash2(i).x;
    let b = hash2(i + vec2<f32>(1.0, 0.0)).x;
    let c = hash2(i + vec2<f32>(0.0, 1.0)).x;
    let d = hash2(i + vec2<f32>(1.0, 1.0)).x;
    return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

fn fbm(p: vec2<f32>) -> f32 {
    var v = 0.0;
    var a = 0.5;
    var q = p;
    for (var i = 0; i < 4; i++) {
        v += a * noise(q);
        q = mat2x2<f32>(1.6, 1.2, -1.2, 1.6) * q;
        a *= 0.5;
    }
    return v;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y * 2.2;
    let loud = smoothstep(0.6, 0.85, music_loudness(t_music));
    let kick = music_kick(t_music);
    // Two layers of warping make the fibres branch and curl.
    let w1 = vec2<f32>(fbm(p + vec2<f32>(0.0, t * 0.05)), fbm(p + vec2<f32>(5.2, 1.3 - t * 0.04)));
    let w2 = vec2<f32>(fbm(p + 3.0 * w1 + vec2<f32>(1.7, 9.2)), fbm(p + 3.0 * w1 + vec2<f32>(8.3, 2.8)));
    let f = fbm(p + 2.5 * w2 + t * 0.03);
    // Thin bright lines where f crosses evenly spaced levels.
    let lines = abs(fract(f * 7.0) - 0.5);
    let width = fwidth(f * 7.0) * 1.2 + 0.01;
    let fibre = (1.0 - smoothstep(0.0, width * 2.0, lines)) * smoothstep(0.25, 0.75, length(w2));
    // Signals running along the fibres.
    let pulse = pow(0.5 + 0.5 * sin(f * 40.0 - t * 6.0), 8.0);
    // Nodes: one in each cell of a coarse grid, firing with the hats; a firing node's glow
    // widens to about a tenth of a cell, so the cells around are looked at too, or it would be
    // cut off at its cell's edge.
    let q = p * 2.0 + w1;
    var node = 0.0;
    for (var j = -1; j <= 1; j++) {
        for (var i = -1; i <= 1; i++) {
            let cell = floor(q) + vec2<f32>(f32(i), f32(j));
            let node_d = length(q - cell - hash2(cell));
            let fire = node_fire(hash2(cell + 17.0));
            node += exp(-node_d * mix(30.0, 10.0, fire)) * (0.25 + fire * (1.2 + 2.0 * u.effect1));
        }
    }
    let cyan = vec3<f32>(0.1, 0.7, 1.0);
    let magenta = vec3<f32>(1.0, 0.15, 0.6);
    var col = mix(cyan, magenta, smoothstep(0.3, 0.7, w2.x)) * fibre * (0.35 + 1.6 * pulse) *
              (0.45 + 0.35 * loud + 0.9 * kick);
    col += vec3<f32>(1.0, 0.8, 0.9) * node;
    col += vec3<f32>(0.02, 0.01, 0.05) * (1.0 - length(p) * 0.3);
    return vec4<f32>(col, 1.0);
}
