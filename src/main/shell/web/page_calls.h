// What the program asks of the page around it (page.js, through window.lumox): report start-up
// progress, show a still, hand over the host the page calls once per animation frame, and the
// assets a test put in place of compiled-in ones before the program started. (Giving up is
// fatal(), fatal_web.cpp; the soundtrack goes to the page with the music output.) The browser's
// side of the shell: one page, one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One start-up stage after the wasm is done: "scene", "images", "pipelines", "fonts" or
// "analysis" (what Engine::create reports).
void page_stage_done(std::string_view stage);

// Still mode's picture, RGBA rows without padding, shown on the canvas at its own size; the
// page's test hook returns these bytes.
void page_show_still(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// The program is ready to play: the page's start, frame, stop and rebuild reach `program`
// through the exported functions of web_main.cpp.
void page_set_host(void* program);

// What the page shows when a lost GPU device could not be replaced: the browser's reason for
// the loss (its closing period dropped), then `what_failed` as a sentence of its own.
std::string device_loss_failure(std::string lost, std::string_view what_failed);

// For the tests: whether to destroy the still's device once its show is built, as a driver
// reset would lose it; counts Module.lumoxTestStillLosses down (none in a real visit).
bool page_test_loses_still_device();

// Name and bytes of every asset a test set in Module.lumoxTestAssets before the program loaded
// (none in a real visit).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> page_test_assets();
