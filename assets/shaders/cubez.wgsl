// Cubes: an endless lattice of rounded cubes, each turning on its own, flown through along a
// curve; faces wear channel 0 (the qvx panel texture), edges glow neon, fog hides the far ones.
// The lattice jolts with the kick drum (channel 1, the music: its lowest bands) and flashes at
// the section changes (the "flash" track); effect1 adds to it.
#include "include/uniforms.wgsl"
#include "include/channel0.wgsl"
#include "include/music.wgsl"
@group(1) @binding(2) var t_music: texture_2d<f32>;
@group(1) @binding(4) var t_tracks: texture_2d<f32>;

fn rot(a: f32) -> mat2x2<f32> {
    let c = cos(a);
    let s = sin(a);
    return mat2x2<f32>(c, s, -s, c);
}

fn cell_box(p: vec3<f32>, t: f32) -> vec2<f32> {
    let id = floor(p / 3.0 + 0.5);
    var q = p - id * 3.0;
    let h = fract(sin(dot(id, vec3<f32>(12.9, 78.2, 37.7))) * 43758.5);
    let xz = rot(t * (0.5 + h) + h * 6.0) * q.xz;
    q = vec3<f32>(xz.x, q.y, xz.y);
    let yz = rot(t * 0.7 + h * 3.0) * q.yz;
    q = vec3<f32>(q.x, yz.x, yz.y);
    let b = abs(q) - vec3<f32>(0.5);
    let d = length(max(b, vec3<f32>(0.0))) + min(max(b.x, max(b.y, b.z)), 0.0) - 0.06;
    return vec2<f32>(d, h);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let beat = music_kick(t_music) * (0.6 + u.effect1);
    let flash = textureLoad(t_tracks, vec2<u32>(0u, 0u), 0).r;
    let p2 = (frag.xy - 0.5 * u.resolution) / u.resolution.y * vec2<f32>(1.0, -1.0);
    // The camera flies along the gaps between rows of cubes (cells are 3 apart, centred on
    // multiples of 3), never through one.
    let ro = vec3<f32>(1.5 + sin(t * 0.3) * 0.5, 1.5 + cos(t * 0.23) * 0.4, t * 2.0);
    var rd = normalize(vec3<f32>(p2, 1.2 - 0.15 * beat));
    let rxy = rot(sin(t * 0.2) * 0.4) * rd.xy;
    rd = vec3<f32>(rxy, rd.z);
    var dist = 0.0;
    var hit = vec2<f32>(1.0, 0.0);
    var glow = 0.0;
    for (var i = 0; i < 72; i++) {
        hit = cell_box(ro + rd * dist, t);
        glow += 0.012 / (0.02 + abs(hit.x));
        if (hit.x < 0.002 || dist > 30.0) { break; }
        dist += hit.x * 0.9;
    }
    let pos = ro + rd * dist;
    let e = vec2<f32>(0.003, 0.0);
    let n = normalize(vec3<f32>(
        cell_box(pos + e.xyy, t).x - cell_box(pos - e.xyy, t).x,
        cell_box(pos + e.yxy, t).x - cell_box(pos - e.yxy, t).x,
        cell_box(pos + e.yyx, t).x - cell_box(pos - e.yyx, t).x));
    // Triplanar texture, so the panels sit on every face without seams.
    let w = abs(n) / (abs(n.x) + abs(n.y) + abs(n.z));
    let tex = textureSampleLevel(t_channel0, s_channel0, pos.yz * 0.5, 0.0).rgb * w.x +
              textureSampleLevel(t_channel0, s_channel0, pos.xz * 0.5, 0.0).rgb * w.y +
              textureSampleLevel(t_channel0, s_channel0, pos.xy * 0.5, 0.0).rgb * w.z;
    let albedo = pow(tex, vec3<f32>(2.2)) * 1.2 + vec3<f32>(0.02);
    let light = normalize(vec3<f32>(0.4, 0.8, -0.5));
    let diff = max(dot(n, light), 0.0);
    let spec = pow(max(dot(reflect(rd, n), light), 0.0), 24.0);
    let neon = mix(vec3<f32>(0.0, 0.8, 1.0), vec3<f32>(1.0, 0.1, 0.6), hit.y);
    var col = albedo * (0.15 + diff) + spec * 0.6;
    let fog = exp(-dist * 0.09);
    col = col * fog + neon * glow * 0.012 * (1.0 + beat * 2.0);
    if (dist > 30.0) { col = neon * glow * 0.012; }
    col += neon * flash * 0.35;
    return vec4<f32>(col, 1.0);
}
