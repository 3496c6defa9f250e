// Prints the first frames of a sound file as the native program's decoder (libsndfile, MP3
// through mpg123) gives them, as a JSON array of each frame's channel mean, for the browser test
// that checks the page's decoder starts at the same sample.
// Usage: native_decode_head <file> <frames>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: native_decode_head <file> <frames>\n", stderr);
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t wanted = std::atoll(argv[2]);
    std::vector<float> samples(static_cast<std::size_t>(wanted * info.channels));
    const sf_count_t frames = sf_readf_float(file, samples.data(), wanted);
    sf_close(file);
    std::printf("{\"rate\":%d,\"frames\":%lld,\"head\":[", info.samplerate,
                static_cast<long long>(info.frames));
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < info.channels; ++channel) {
            sum += samples[static_cast<std::size_t>(frame * info.channels + channel)];
        }
        std::printf("%s%.7g", frame ? "," : "", sum / info.channels);
    }
    std::puts("]}");
}
