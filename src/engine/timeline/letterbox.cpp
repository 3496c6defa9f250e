/*
 * Computes the copy-quad scale that fits the render picture into the target while keeping its
 * aspect ratio.
 */
#include "engine/timeline/letterbox.h"

CopyScale letterbox_scale(std::uint32_t target_width, std::uint32_t target_height,
                          std::uint32_t render_width, std::uint32_t render_height) {
    const float target_aspect =
        static_cast<float>(target_width) / static_cast<float>(target_height);
    const float render_aspect =
        static_cast<float>(render_width) / static_cast<float>(render_height);
    // E.g. a 2560x1080 target and a 1280x720 render: 2.370 > 1.778, so x = 0.75 and y = 1.
    if (target_aspect > render_aspect) return {render_aspect / target_aspect, 1.0f};
    return {1.0f, target_aspect / render_aspect};
}
