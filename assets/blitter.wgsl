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

// An integer hash (PCG's output step): no pattern within the screen or over the whole demo.
fn pcg(v: u32) -> u32 {
    let state = v * 747796405u + 2891336453u;
    let word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

// The surface encodes to sRGB on write; the grain is shaped on the encoded values, as the eye
// sees them.
fn to_srgb(c: vec3<f32>) -> vec3<f32> {
    let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
    return select(1.055 * pow(x, vec3<f32>(1.0 / 2.4)) - 0.055, x * 12.92, x <= vec3<f32>(0.0031308));
}
fn from_srgb(c: vec3<f32>) -> vec3<f32> {
    return select(pow((c + 0.055) / 1.055, vec3<f32>(2.4)), c / 12.92, c <= vec3<f32>(0.04045));
}

// Film grain on the encoded picture: one grey grain per pixel, a new pattern 24 times a second
// (a film frame) from the demo time, never repeating. Like film's, it lives in the mid-tones:
// nothing on black (so a black frame stays black) and less towards white; its largest swing is
// `amount` either side, and at any brightness below the mid-tones smaller than the brightness
// itself, so it never pushes a pixel below black.
fn grain(encoded: vec3<f32>, pixel: vec2<f32>, time: f32, amount: f32) -> vec3<f32> {
    let luma = dot(encoded, vec3<f32>(0.2126, 0.7152, 0.0722));
    let film_frame = u32(max(time, 0.0) * 24.0);
    let p = vec2<u32>(pixel);
    let h = pcg(p.x + pcg(p.y + pcg(film_frame)));
    let g = f32(h) * (1.0 / 4294967295.0) - 0.5;
    let weight = smoothstep(0.0, 0.4, luma) * (1.0 - 0.6 * luma);
    return max(encoded + vec3<f32>(2.0 * g * amount * weight), vec3<f32>(0.0));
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
    col = col * vig * scan;
    if (film > 0.0) {
        col = from_srgb(grain(to_srgb(col), in.position.xy, uniforms.time, 0.02 * film));
    }
    return vec4<f32>(col, base.a);
}
