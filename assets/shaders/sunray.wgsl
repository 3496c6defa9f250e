// God rays: a sun behind channel 0 (the logo card, or any picture), whose dark parts block the
// light; the light is smeared towards the sun in 40 steps. effect1 brightens the rays.
#include "include/uniforms.wgsl"
#include "include/channel0.wgsl"

// The picture, fitted to the target's height and centred; black outside it.
fn picture(uv: vec2<f32>, aspect: f32) -> vec3<f32> {
    let dims = vec2<f32>(textureDimensions(t_channel0));
    let pic_aspect = dims.x / dims.y;
    let q = vec2<f32>((uv.x - 0.5) * aspect / pic_aspect + 0.5, uv.y);
    let inside = step(0.0, q.x) * step(q.x, 1.0);
    return pow(textureSampleLevel(t_channel0, s_channel0, q, 0.0).rgb, vec3<f32>(2.2)) * inside;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let t = u.time;
    let aspect = u.resolution.x / u.resolution.y;
    let uv = frag.xy / u.resolution;
    let sun = vec2<f32>(0.5 + 0.18 * sin(t * 0.21), 0.36 + 0.08 * cos(t * 0.17));
    let base = picture(uv, aspect);
    // March towards the sun, gathering the light that gets through.
    let steps = 40;
    let delta = (sun - uv) / f32(steps) * 0.9;
    var pos = uv;
    var decay = 1.0;
    var light = vec3<f32>(0.0);
    for (var i = 0; i < steps; i++) {
        pos += delta;
        let s = picture(pos, aspect);
        let d = length((pos - sun) * vec2<f32>(aspect, 1.0));
        let sun_disc = exp(-d * 9.0) * 2.0;
        light += (s * 0.8 + vec3<f32>(1.0, 0.55, 0.3) * sun_disc) * decay;
        decay *= 0.95;
    }
    light *= (0.05 + 0.05 * u.effect1) * (0.85 + 0.15 * sin(t * 3.1));
    let col = base * 0.7 + light * vec3<f32>(1.0, 0.75, 0.6);
    return vec4<f32>(col, 1.0);
}
