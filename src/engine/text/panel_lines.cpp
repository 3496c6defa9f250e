#include "engine/text/panel_lines.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/text/text_layout.h"

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `columns` code points of `text` (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t columns) {
    std::size_t bytes = 0;
    for (std::size_t seen = 0; bytes < text.size(); ++bytes) {
        if (!is_continuation_byte(text[bytes]) && seen++ == columns) break;
    }
    return bytes;
}

struct WrappedLine {
    std::string text;
    std::size_t source_line = 0;
};

}  // namespace

std::vector<std::string> fit_panel_lines(std::string_view message, std::size_t max_lines,
                                         std::size_t max_columns) {
    max_columns = std::max<std::size_t>(max_columns, 1);
    // The font has no tab: compilers indent their excerpts with them.
    std::string untabbed;
    for (const char c : message) {
        if (c == '\t') {
            untabbed += "    ";
        } else {
            untabbed += c;
        }
    }
    // Blank lines space a message out on a terminal; the panel has no room for them. A caret
    // line (only spaces, '^' and '~' under a compiler's excerpt) points at columns, which the
    // panel's proportional font does not keep, so it would point beside the fault: it stays on
    // standard error only.
    std::vector<std::string_view> source = split_lines(untabbed);
    std::erase_if(source, [](std::string_view line) {
        return line.find_first_not_of(" ^~") == std::string_view::npos;
    });
    std::vector<WrappedLine> wrapped;
    for (std::size_t i = 0; i < source.size(); ++i) {
        std::string_view rest = source[i];
        do {
            std::size_t cut = prefix_bytes(rest, max_columns);
            std::size_t next = cut;
            if (cut < rest.size()) {
                // Break after the last space that leaves something on this line.
                const std::size_t space = rest.substr(0, cut + 1).rfind(' ');
                if (space != std::string_view::npos && space > 0) {
                    cut = space;
                    next = space + 1;
                }
            }
            wrapped.push_back({std::string(rest.substr(0, cut)), i});
            rest.remove_prefix(next);
        } while (!rest.empty());
    }
    if (max_lines == 0) return {};
    std::vector<std::string> lines;
    if (wrapped.size() <= max_lines) {
        for (WrappedLine& line : wrapped) lines.push_back(std::move(line.text));
        return lines;
    }
    const std::size_t kept = max_lines - 1;
    for (std::size_t i = 0; i < kept; ++i) lines.push_back(std::move(wrapped[i].text));
    // A message line shown only in part counts as left out.
    const std::size_t left_out = source.size() - wrapped[kept].source_line;
    lines.push_back(fmt::format("... ({} more line{} on standard error)", left_out,
                                left_out == 1 ? "" : "s"));
    return lines;
}
