/*
 * Plays a queue of sounds into the mix and keeps track of how far playback has got. PlayerCore
 * works a burst at a time. mix_into first applies any pending seek, then fills the burst in steps
 * of at most kUpdateMilliseconds. Each step ramps the gain toward 0 or 1 and publishes the head
 * sound's frame count, and hand_over turns the finished burst into a BurstStamp. MusicPlayer is
 * the owner's handle: it queues sounds, pauses, posts seeks tagged with a generation number, and
 * reads the stamp through its clock. The queue, the seek request, and the published position and
 * stamp each have their own mutex.
 */
#include "main/music/music_player.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "main/music/mixer.h"

// step_frames_ is at least 1, so even a very low rate advances. For example, 48000 Hz with a 10 ms
// update gives 480 frames per step, and scratch_ holds one step of interleaved samples.
PlayerCore::PlayerCore(AudioFormat output)
    : output_(output),
      step_frames_(std::max<std::size_t>(
          1, static_cast<std::size_t>(output.sample_rate) * kUpdateMilliseconds / 1000)),
      scratch_(output.samples(step_frames_)) {}

void PlayerCore::append(std::unique_ptr<Sound> sound) {
    // Samples are copied into the output without conversion, so every sound must already have the
    // output's format.
    assert(sound->format() == output_);
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(sound));
}

PlaybackPosition PlayerCore::position() const {
    std::lock_guard lock(position_mutex_);
    return position_;
}

BurstStamp PlayerCore::burst_stamp() const {
    std::lock_guard lock(position_mutex_);
    return stamp_;
}

std::uint64_t PlayerCore::frames_to_ns(std::uint64_t frames) const {
    return to_nanoseconds(
        position_after_frames(frames, static_cast<std::uint32_t>(output_.sample_rate)));
}

void PlayerCore::publish_position(std::uint64_t frames) {
    const PlaybackPosition value =
        position_after_frames(frames, static_cast<std::uint32_t>(output_.sample_rate));
    published_sound_ = head_sound_;
    published_frames_ = frames;
    std::lock_guard lock(position_mutex_);
    position_ = value;
}

std::uint64_t PlayerCore::request_seek(std::uint64_t target_frames) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(seek_mutex_);
        // The target is stored before the flag is raised. apply_seek may therefore find a target
        // that an earlier pass already took, and it treats that as no seek. A later request
        // overwrites one that has not been applied yet.
        seek_target_ = target_frames;
        generation = ++seek_requested_;
    }
    seek_pending_.store(true);
    return generation;
}

void PlayerCore::apply_seek() {
    // Most bursts have no seek: they take no lock for it.
    if (!seek_pending_.exchange(false)) return;
    std::uint64_t target = 0;
    {
        std::lock_guard lock(seek_mutex_);
        if (!seek_target_) return;
        target = *seek_target_;
        seek_target_.reset();
        // The stamps report the newest generation, because the target held is always the newest
        // one.
        seek_applied_ = seek_requested_;
    }
    std::optional<std::uint64_t> reached;
    {
        std::lock_guard lock(queue_mutex_);
        // Once the last sound has ended it is put back in the queue, so a seek can restart music
        // that has finished.
        if (queue_.empty() && ended_) queue_.push_back(std::move(ended_));
        if (queue_.empty()) return;
        // The seek goes to the last queued sound, and the sounds ahead of it are dropped only if
        // the seek succeeds.
        reached = queue_.back()->seek_to(target);
        if (!reached) return;
        while (queue_.size() > 1) queue_.pop_front();
        // A new count, so a reader's clock may move backwards to it.
        ++head_sound_;
        head_frames_ = *reached;
        // A seek to the very end leaves nothing to play: the sound moves to ended_, and the player
        // reads as played out.
        if (queue_.front()->finished()) {
            ended_ = std::move(queue_.front());
            queue_.pop_front();
        }
        played_out_ = queue_.empty();
    }
    publish_position(head_frames_);
    // The burst now starts at the target, as if it had always played from there.
    burst_sound_ = published_sound_;
    burst_start_frames_ = published_frames_;
    burst_first_play_.reset();
    published_first_play_ = 0;
}

bool PlayerCore::mix_into(float* out, std::size_t frames) {
    apply_seek();
    burst_offset_ = 0;
    burst_first_play_.reset();
    published_first_play_ = 0;
    // Work in steps of at most kUpdateMilliseconds so the clock never lags the sound by more.
    while (burst_offset_ < frames) {
        const std::size_t step = std::min(step_frames_, frames - burst_offset_);
        mix_step(out + output_.samples(burst_offset_), step);
        burst_offset_ += step;
    }
    // This returns false only once the player is released and the fade-out has brought the gain to
    // 0.
    return !(released_.load() && gain_ == 0.0f);
}

void PlayerCore::hand_over(SteadyTime when) {
    // A new sound restarted the count from zero within this burst.
    const std::uint64_t start_frames =
        published_sound_ == burst_sound_ ? burst_start_frames_ : 0;
    const std::uint64_t end_ns = frames_to_ns(published_frames_);
    BurstStamp stamp{
        .sound = published_sound_,
        .end_ns = end_ns,
        .advance_ns = end_ns - frames_to_ns(start_frames),
        .delay_ns = published_frames_ > start_frames ? frames_to_ns(published_first_play_) : 0,
        .handed_over = when,
        .seek_generation = seek_applied_,
        .played_out = played_out_,
    };
    burst_sound_ = published_sound_;
    burst_start_frames_ = published_frames_;
    std::lock_guard lock(position_mutex_);
    stamp_ = stamp;
}

void PlayerCore::mix_step(float* out, std::size_t frames) {
    const float target = paused_.load() || released_.load() ? 0.0f : 1.0f;
    // Pausing or releasing fades out over one step. While the player stays silent nothing is read,
    // so the position stands still.
    if (gain_ == 0.0f && target == 0.0f) return;  // silent, and the position stands still

    const std::size_t got = fill_step(frames);
    const auto channels = static_cast<std::size_t>(output_.channels);
    const float* in = scratch_.data();
    if (gain_ == target) {
        // Samples are added to what the burst already holds, not written over it.
        for (std::size_t i = 0; i < output_.samples(got); ++i) out[i] += in[i];
    } else {
        // A linear ramp across the whole step, reaching the target on its last frame.
        const float delta = (target - gain_) / static_cast<float>(frames);
        // Example: going from gain 0 to 1 over 480 frames gives a delta of 1/480, so frame 0 gets
        // 1/480 and frame 479 gets exactly 1.
        for (std::size_t frame = 0; frame < got; ++frame) {
            const float gain = gain_ + delta * static_cast<float>(frame + 1);
            for (std::size_t c = 0; c < channels; ++c) {
                out[frame * channels + c] += gain * in[frame * channels + c];
            }
        }
    }
    gain_ = target;
}

std::size_t PlayerCore::fill_step(std::size_t frames) {
    std::size_t done = 0;
    bool playing = false;
    {
        std::lock_guard lock(queue_mutex_);
        while (done < frames && !queue_.empty()) {
            Sound& head = *queue_.front();
            const std::size_t wanted = frames - done;
            const std::size_t got = head.read(scratch_.data() + output_.samples(done), wanted);
            // This records the burst offset of the first frame heard from the current head, which
            // becomes the stamp's delay.
            if (got > 0 && !burst_first_play_) burst_first_play_ = burst_offset_ + done;
            done += got;
            head_frames_ += got;
            // On a short read or a finished head, the next sound's count restarts at 0 under a new
            // sound number. The last sound is kept in ended_ so a seek can bring it back.
            if (got < wanted || head.finished()) {
                // The next sound's clock starts from zero.
                if (queue_.size() == 1) ended_ = std::move(queue_.front());
                queue_.pop_front();
                head_frames_ = 0;
                ++head_sound_;
                burst_first_play_.reset();
            }
        }
        playing = !queue_.empty();
        played_out_ = !playing && ended_ != nullptr;
    }
    // With the queue empty the last value stays: it was published while the sound still had
    // frames ahead, so it is short of the sound's length.
    if (playing) {
        publish_position(head_frames_);
        // A head that has not played yet starts with the next step.
        published_first_play_ = burst_first_play_.value_or(burst_offset_ + frames);
    }
    return done;
}

MusicPlayer::MusicPlayer(Mixer& mixer)
    : core_(std::make_shared<PlayerCore>(mixer.format())), output_(mixer.format()) {
    mixer.add(core_);
}

MusicPlayer& MusicPlayer::operator=(MusicPlayer&& other) noexcept {
    if (this != &other) {
        // The core being replaced is released first, so its sound fades to silence.
        if (core_) core_->release();
        core_ = std::move(other.core_);
        clock_ = other.clock_;
        output_ = other.output_;
        seek_generation_ = other.seek_generation_;
        seek_target_ns_ = other.seek_target_ns_;
        end_frames_ = other.end_frames_;
    }
    return *this;
}

MusicPlayer::~MusicPlayer() {
    if (core_) core_->release();
}

void MusicPlayer::append(std::unique_ptr<Sound> sound) { core_->append(std::move(sound)); }

void MusicPlayer::pause() { core_->set_paused(true); }

void MusicPlayer::play() { core_->set_paused(false); }

bool MusicPlayer::is_paused() const { return core_->paused(); }

void MusicPlayer::seek(PlaybackPosition target) {
    const auto rate = static_cast<std::uint32_t>(output_.sample_rate);
    const std::uint64_t frames =
        std::min(nearest_frame(target, rate),
                 end_frames_.value_or(std::numeric_limits<std::uint64_t>::max()));
    seek_target_ns_ = to_nanoseconds(position_after_frames(frames, rate));
    seek_generation_ = core_->request_seek(frames);
}

PlaybackPosition MusicPlayer::position() const { return core_->position(); }

PlaybackPosition MusicPlayer::smooth_position() {
    return smooth_position(std::chrono::steady_clock::now());
}

bool MusicPlayer::played_out() const {
    const BurstStamp stamp = core_->burst_stamp();
    // A stamp older than the latest seek says nothing about whether the seek's target has been
    // played out.
    return stamp.seek_generation >= seek_generation_ && stamp.played_out;
}

PlaybackPosition MusicPlayer::smooth_position(SteadyTime now) {
    const BurstStamp stamp = core_->burst_stamp();
    // Until the mixing side applies this seek, its stamps still describe the old position, so the
    // seek's target is returned instead.
    if (stamp.seek_generation < seek_generation_) return from_nanoseconds(seek_target_ns_);
    return clock_.read(stamp, now);
}
