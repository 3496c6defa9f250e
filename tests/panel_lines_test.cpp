// The error panel's lines: a message wrapped to the panel's width and cut to its height with a
// note of what was left out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/panel_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Checks fit_panel_lines against a table of messages with line and column limits, then against a
// long compiler-style message. Each row is tagged by its `what` text through SCOPED_TRACE, so a
// failure names its case and the loop still runs every row.
TEST(PanelLines, WrapsAndCutsMessages) {
    struct Case {
        const char* what;
        std::string message;
        // The most lines returned; when the message does not fit, the note of what was left out
        // takes one of these places.
        std::size_t max_lines;
        std::size_t max_columns;
        Lines expected;
    };
    const Case table[] = {
        {"fits as it is", "probe.wgsl:5:22 error: unresolved", 10, 80,
         {"probe.wgsl:5:22 error: unresolved"}},
        {"blank lines are left out", "a\n\n  \nb\n", 10, 80, {"a", "b"}},
        {"caret lines are left out, the excerpt stays",
         "x.wgsl:2:13 error: unresolved\n    let a = nope;\n            ^^^^\n\t~~^\n", 10, 80,
         {"x.wgsl:2:13 error: unresolved", "    let a = nope;"}},
        {"a line with a caret among other text stays", "a ^ b\n^x", 10, 80, {"a ^ b", "^x"}},
        {"CR LF is one break", "a\r\nb", 10, 80, {"a", "b"}},
        {"wrapped at the last space", "aaa bbb ccc", 10, 7, {"aaa bbb", "ccc"}},
        {"a word longer than the line is cut", "abcdefghij", 10, 4, {"abcd", "efgh", "ij"}},
        {"a tab is four spaces", "\tx", 10, 80, {"    x"}},
        {"a code point is never split", "\u00e9\u00e9\u00e9", 10, 2, {"\u00e9\u00e9", "\u00e9"}},
        {"too many lines: the last place holds the note", "1\n2\n3\n4\n5", 3, 80,
         {"1", "2", "... (3 more lines on standard error)"}},
        {"a line shown in part counts as left out", "1\nxx yy zz", 3, 2,
         {"1", "xx", "... (1 more line on standard error)"}},
        {"exactly full: no note", "1\n2\n3", 3, 80, {"1", "2", "3"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // The whole vector is compared, so both the line texts and their count must match.
        EXPECT_EQ(fit_panel_lines(c.message, c.max_lines, c.max_columns), c.expected);
    }
}

TEST(PanelLines, ACompilerMessageFitsTenLines) {
    std::string message = "assets/shaders/probe.wgsl:5:22 error: unresolved value 'nonsense'\n";
    for (int i = 0; i < 30; ++i) message += "    return vec4<f32>(nonsense, 0.0, 0.0, 1.0);\n";
    const Lines lines = fit_panel_lines(message, 10, 60);
    ASSERT_EQ(lines.size(), 10u);
    // The first line is 65 characters, so at 60 columns it breaks at the last space and
    // "'nonsense'" goes to the next line.
    EXPECT_EQ(lines.front(), "assets/shaders/probe.wgsl:5:22 error: unresolved value");
    // The 31 message lines fill 9 places: two for the wrapped first line, then 7 code lines. That
    // leaves 31 − 8 = 23 lines counted as left out.
    EXPECT_EQ(lines.back(), "... (23 more lines on standard error)");
}

}  // namespace
