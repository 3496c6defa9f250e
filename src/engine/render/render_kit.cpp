/*
 * The constructor makes the kit's fixed device objects once. The two cache methods release
 * entries: one lets go of entries no scene holds, the other drops everything made from asset
 * content.
 */
#include "engine/render/render_kit.h"

void ContentCache::drop_unused() {
    images.drop_unused();
    vertex_modules.drop_unused();
    pass_pipelines.drop_unused();
    copy_pipelines.drop_unused();
    text_renderers.drop_unused();
    buffer_targets.drop_unused();
}

// buffer_targets is left out here, while drop_unused above includes it, so only the reload path
// that drops unused entries can release a buffer target.
void ContentCache::forget_content() {
    images.forget();
    vertex_modules.forget();
    pass_pipelines.forget();
    copy_pipelines.forget();
    text_renderers.forget();
}

RenderKit::RenderKit(const RenderDesc& desc) : desc_(desc) {
    desc_.size.check_fits(desc_.device);
    clamp_sampler_ = create_clamp_sampler(desc_.device);
    repeat_sampler_ = create_repeat_sampler(desc_.device);
    dummy_ = create_dummy_texture(desc_.device, desc_.queue);
    uniform_layout_ = create_uniform_layout(desc_.device);
    texture_layout_ = create_texture_layout(desc_.device);
    copy_layout_ = create_copy_layout(desc_.device);
}

InputFallbacks RenderKit::fallbacks() const {
    return InputFallbacks{dummy_.view.get(), clamp_sampler_.get(), repeat_sampler_.get()};
}

// Compiled only for a text the cache lacks; the returned raw handle stays valid only while some
// hold on the entry exists.
WGPUShaderModule RenderKit::vertex_module(const std::string& text, CacheHolds& holds) {
    std::shared_ptr<GpuShaderModule> module = cache_.vertex_modules.find_or_make(
        text, [&] { return create_wgsl_module(desc_.device, text, "VS"); });
    // Pushed on a cache hit too, so each renderer using this text keeps the module alive on its
    // own.
    holds.push_back(module);
    return module->get();
}
