// The music input's spectrum row: the loudest smoothed level (the music's 150 ms release) of the
// bands from `first` up to `last`, band x centred on 20 Hz * 1000^((x + 0.5) / 512).
fn music_peak(music: texture_2d<f32>, first: u32, last: u32) -> f32 {
    var level = 0.0;
    for (var x = first; x < last; x++) {
        level = max(level, textureLoad(music, vec2<u32>(x, 0u), 0).g);
    }
    return level;
}

// The kick drum, 0 to 1: the loudest band from about 45 to 90 Hz, past the bass line's level.
fn music_kick(music: texture_2d<f32>) -> f32 {
    return smoothstep(0.6, 0.9, music_peak(music, 70u, 96u));
}

// The loudness of the mix (row 1, texel 0), 0 to 1 on the level scale.
fn music_loudness(music: texture_2d<f32>) -> f32 {
    return textureLoad(music, vec2<u32>(0u, 1u), 0).r;
}

// Whether `t` holds the music input (512 x 2 texels, which no picture or buffer is) rather than
// a picture or the 1 x 1 dummy of a channel the scene leaves empty.
fn is_music(t: texture_2d<f32>) -> bool {
    let size = textureDimensions(t);
    return size.x == 512u && size.y == 2u;
}

// The kick where the scene gives the pass the music in this channel, else 0: a shader shared by
// several phases reacts only in those that list `music`.
fn music_kick_if_given(t: texture_2d<f32>) -> f32 {
    if (!is_music(t)) { return 0.0; }
    return music_kick(t);
}
