// Final copy of the picture to the window, letterboxed by `scale`, with the post-processing look:
// effect1 = lens (chromatic fringes, bloom), effect2 = film (vignette, scanlines, grain).
// Both at 0 give a plain copy.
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
    var pos = array<vec2<f32>, 6>(
        vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0),
        vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0));
    var uv = array<vec2<f32>, 6>(
        vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 0.0),
        vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 1.0));
    var out: VertexOutput;
    out.position = vec4<f32>(pos[i] * uniforms.scale, 0.0, 1.0);
    out.uv = uv[i];
    return out;
}

fn hash(p: vec2<f32>) -> f32 {
    return fract(sin(dot(p, vec2<f32>(12.9898, 78.233))) * 43758.5453);
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let lens = max(uniforms.effect1, 0.0);
    let film = max(uniforms.effect2, 0.0);
    let d = in.uv - 0.5;
    // Fringes grow towards the edges, like a cheap lens.
    let shift = d * dot(d, d) * 0.05 * lens;
    let base = textureSample(t_diffuse, s_diffuse, in.uv);
    let r = textureSample(t_diffuse, s_diffuse, in.uv + shift).r;
    let b = textureSample(t_diffuse, s_diffuse, in.uv - shift).b;
    // A soft halo from a few wide taps lifts the bright parts.
    let w = vec2<f32>(0.004, 0.009) * lens;
    let halo = (textureSample(t_diffuse, s_diffuse, in.uv + w).rgb +
                textureSample(t_diffuse, s_diffuse, in.uv - w).rgb +
                textureSample(t_diffuse, s_diffuse, in.uv + vec2<f32>(w.x, -w.y)).rgb +
                textureSample(t_diffuse, s_diffuse, in.uv - vec2<f32>(w.x, -w.y)).rgb) * 0.25;
    var col = vec3<f32>(r, base.g, b);
    col += max(halo - 0.5, vec3<f32>(0.0)) * 0.6 * lens;
    // Film: vignette, scanlines and grain.
    let vig = 1.0 - film * 0.55 * smoothstep(0.2, 0.9, length(d * vec2<f32>(1.6, 1.0)));
    let scan = 1.0 - film * 0.12 * (0.5 + 0.5 * sin(in.position.y * 3.14159));
    let grain = (hash(in.position.xy + fract(uniforms.time) * 91.7) - 0.5) * 0.06 * film;
    col = col * vig * scan + grain;
    return vec4<f32>(col, base.a);
}
