#include "engine/render/builtin_shaders.h"

// Vertex i = 0, 1, 2 lands on (-1, -1), (3, -1), (-1, 3): one counter-clockwise triangle whose
// clipped part is exactly the clip-space square, so every pixel is shaded once and no vertex
// buffer is needed.
const std::string_view FULLSCREEN_TRIANGLE_WGSL = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let x = 2.0 * f32((i << 1u) & 2u) - 1.0;
    let y = 2.0 * f32(i & 2u) - 1.0;
    return vec4<f32>(x, y, 0.0, 1.0);
}
)";

// Two triangles over the target scaled by `scale` about the centre; uv runs 0..1 with v growing
// downward like texture rows, so the picture appears upright. The fragment stage returns the
// sample unchanged: time and the effects are there for a replacement blitter.
const std::string_view COPY_SHADER_WGSL = R"(
struct Uniforms {
    scale: vec2<f32>,
    time: f32,
    effect1: f32,
    effect2: f32,
}

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var t_diffuse: texture_2d<f32>;
@group(0) @binding(1) var s_diffuse: sampler;
@group(0) @binding(2) var<uniform> uniforms: Uniforms;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> VertexOutput {
    var positions = array<vec2<f32>, 6>(
        vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0),
        vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0));
    var uvs = array<vec2<f32>, 6>(
        vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 0.0),
        vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 1.0));
    var out: VertexOutput;
    let p = positions[i];
    out.position = vec4<f32>(p.x * uniforms.scale.x, p.y * uniforms.scale.y, 0.0, 1.0);
    out.uv = uvs[i];
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return textureSample(t_diffuse, s_diffuse, in.uv);
}
)";

// A distance-estimated view of the Mandelbrot set's edge, 4 x 4 samples per pixel, that slowly
// turns and drifts with the phase time. Orbits that stay bounded for all 128 iterations get
// sh = 0 and add black. WGSL's % on floats is the truncating remainder x - m * trunc(x / m),
// which is the remainder the pattern steps use. Channels 0 and 1 are declared for the layout's
// sake and never read.
const std::string_view FRACTAL_SHADER_WGSL = R"(
struct Uniforms {
    resolution: vec2<f32>,
    time: f32,
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(1) @binding(0) var t_channel0: texture_2d<f32>;
@group(1) @binding(1) var s_channel0: sampler;
@group(1) @binding(2) var t_channel1: texture_2d<f32>;
@group(1) @binding(3) var s_channel1: sampler;

const AA: i32 = 4;
const ITER: i32 = 128;

fn rot(angle: f32, v: vec2<f32>) -> vec2<f32> {
    let c = cos(angle);
    let s = sin(angle);
    return vec2<f32>(c * v.x - s * v.y, s * v.x + c * v.y);
}

fn cmul(a: vec2<f32>, b: vec2<f32>) -> vec2<f32> {
    return vec2<f32>(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
}

// Grid lines and dots of the folded coordinate w, anti-aliased over the distance estimate.
fn grid_pattern(w: vec2<f32>, dz: vec2<f32>) -> f32 {
    let edge = 1.0 / length(dz);
    var pat = smoothstep(0.0, edge, length(w) - 1.0 / 32.0);
    pat = min(pat, smoothstep(0.0, edge, abs(max(w.x, w.y) - 1.0 / 16.0) - 0.04 / 16.0));
    return pat;
}

@fragment
fn fs_main(@builtin(position) frag_coord: vec4<f32>) -> @location(0) vec4<f32> {
    let R = uniforms.resolution;
    let T = uniforms.time;
    var sum = vec3<f32>(0.0, 0.0, 0.0);
    for (var j = 0; j < AA; j++) {
        for (var i = 0; i < AA; i++) {
            var p = (frag_coord.xy + vec2<f32>(f32(i), f32(j)) / f32(AA) - R * 0.5) / R.y;
            let a = cos(sin(T / 8.0)) * 6.2831;
            p = rot(a, p);
            p = p - vec2<f32>(cos(T / 2.0) / 2.0, sin(T / 3.0) / 5.0);
            let zm = 200.0 + sin(T / 7.0) * 50.0;
            let c = vec2<f32>(-0.57735 + 0.004, 0.57735) + p / zm;

            var z = vec2<f32>(0.0, 0.0);
            var dz = vec2<f32>(0.0, 0.0);
            var n = f32(ITER);
            for (var k = 0; k < ITER; k++) {
                dz = 2.0 * cmul(z, dz) + vec2<f32>(1.0, 0.0);
                z = cmul(z, z) + c;
                if (z.x * z.x + z.y * z.y > 1.0 / 0.005) {
                    n = f32(k);
                    break;
                }
            }

            let lf = step(0.0, length(z) / 15.5 - 1.0);
            var d = sqrt(1.0 / max(length(dz), 0.0001)) * log(z.x * z.x + z.y * z.y);
            d = clamp(d * 50.0, 0.0, 1.0);
            var dir = 1.0;
            if (n % 2.0 < 0.5) {
                dir = -1.0;
            }
            let sh = (f32(ITER) - n) / f32(ITER);

            var w = z / 320.0;
            var tm = -a * sh * sh * 16.0;
            w = rot(tm, w);
            w = abs((w % vec2<f32>(1.0 / 8.0)) - 1.0 / 16.0);
            var pat = grid_pattern(w, dz);

            let m = min(d * 0.85, 0.96);
            var L = pow(vec3<f32>(min(1.5 * m, 1.0), min(m, 1.0), min(m, 1.0)),
                        vec3<f32>(1.0, 3.0, 16.0)) * 1.15;
            if (dir < 0.0) {
                L = L * min(pat, lf);
            } else {
                L = (sqrt(L) * 0.5 + 0.7) * max(1.0 - pat, 1.0 - lf);
            }

            let r = reflect(normalize(vec3<f32>(p.x, p.y, 1.0)), vec3<f32>(0.0, 0.0, -1.0));
            let diff = clamp(dot(z * 0.5 + 0.5, r.xy), 0.0, 1.0) * d;

            var w2 = z / 200.0;
            tm = -tm / 1.5 + 0.5;
            w2 = rot(tm, w2);
            w2 = abs((w2 % vec2<f32>(1.0 / 8.0)) - 1.0 / 16.0);
            pat = grid_pattern(w2, dz);

            L = L + mix(L, vec3<f32>(lf, lf, lf), 0.5) * diff * diff * 0.5 * (pat * 0.6 + 0.6);
            if (n % 6.0 < 0.5) {
                L = vec3<f32>(L.g, L.r, L.b);
            }
            L = mix(L.rbg, L, d / 1.2);
            if (length(z) * 0.05 * n / 128.0 - 1.0 > 0.0) {
                L = mix(L, vec3<f32>(0.0, 0.0, 0.0), 0.95);
            }
            L = mix(vec3<f32>(0.0, 0.0, 0.0), L, sh * d);
            sum = sum + min(L, vec3<f32>(1.0, 1.0, 1.0));
        }
    }
    sum = sum / 16.0;
    return vec4<f32>(sqrt(max(sum.r, 0.0)), sqrt(max(sum.g, 0.0)), sqrt(max(sum.b, 0.0)), 1.0);
}
)";
