// Fits a message into the few lines of an on-screen panel (authoring mode's error panel): the
// message's own lines but the blank ones and a compiler's caret lines ("    ^^^^", which a
// proportional font cannot line up with the excerpt above them), each wrapped at `max_columns`
// characters (at the last space before the limit when there is one, else cut), and, when they
// do not all fit in `max_lines`, the first `max_lines - 1` of them followed by a note of how
// many of the message's lines were left out. Columns count UTF-8 code points, never splitting
// one; a tab counts as four spaces. Pure; the lines are copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> fit_panel_lines(std::string_view message, std::size_t max_lines,
                                         std::size_t max_columns);
