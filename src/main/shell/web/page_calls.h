// What the program asks of the page around it (page.js, through window.lumox): report start-up
// progress, give up with a message, show a still, hand over the host the page calls once per
// animation frame, and the assets a test put in place of compiled-in ones before the program
// started. The browser's side of the shell: one page, one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The start-up stages after the wasm (scene, images, pipelines, fonts, analysis) are done.
void page_stages_done();

// The demo cannot run: `message` replaces the start prompt and goes to the console.
void page_fail(std::string_view message);

// Still mode's picture, RGBA rows without padding, shown on the canvas at its own size; the
// page's test hook returns these bytes.
void page_show_still(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// The soundtrack's bytes (the compiled-in MP3), for the page's music clock to decode while the
// program prepares the rest; the page keeps a copy.
void page_soundtrack(std::span<const std::uint8_t> bytes);

// The program is ready to play: the page's start, frame and stop reach `program` through the
// exported functions of web_main.cpp; the music starts at `start_seconds`.
void page_set_host(void* program, double start_seconds);

// Name and bytes of every asset a test set in Module.lumoxTestAssets before the program loaded
// (none in a real visit).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> page_test_assets();
