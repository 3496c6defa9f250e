// Near-black: the pause between scenes, with the faintest breathing glow so it is not dead.
#include "include/uniforms.wgsl"

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let p = (frag.xy - 0.5 * u.resolution) / u.resolution.y;
    let glow = 0.012 * (0.6 + 0.4 * sin(u.time * 1.3)) * exp(-dot(p, p) * 3.0);
    return vec4<f32>(glow * 0.6, glow * 0.3, glow, 1.0);
}
