// decimal_from_chars, the number reader behind the scene's scalars and the command line's times,
// and the portable reading the browser build uses in its place: both held to one table of what
// std::from_chars accepts, where it stops, what it refuses and what is out of range.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "main/base/decimal_chars.h"

namespace {

using Reader = std::from_chars_result (*)(const char*, const char*, double&, std::chars_format);

constexpr double kUntouched = -7.0;  // what the value holds before a call that must not set it
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();  // any NaN matches

struct Case {
    std::string text;
    std::chars_format format;
    std::errc error;
    std::size_t consumed;  // characters read (for errors: where the pointer must stay, 0)
    double value;          // kUntouched for errors; compared exactly (readers round correctly)
};

const Case kCases[] = {
    // Numbers as the scene and the command line write them.
    {"0", std::chars_format::general, std::errc{}, 1, 0.0},
    {"12.5", std::chars_format::general, std::errc{}, 4, 12.5},
    {"-0.25", std::chars_format::general, std::errc{}, 5, -0.25},
    {".5", std::chars_format::general, std::errc{}, 2, 0.5},
    {"5.", std::chars_format::general, std::errc{}, 2, 5.0},
    {"0.1", std::chars_format::general, std::errc{}, 3, 0.1},
    {"1e3", std::chars_format::general, std::errc{}, 3, 1000.0},
    {"1E-2", std::chars_format::general, std::errc{}, 4, 0.01},
    {"2.5e+2", std::chars_format::general, std::errc{}, 6, 250.0},
    {"3.4028235e38", std::chars_format::general, std::errc{}, 12, 3.4028235e38},
    {"4.9e-324", std::chars_format::general, std::errc{}, 8, 4.9e-324},  // the least subnormal
    {"0e999999", std::chars_format::general, std::errc{}, 8, 0.0},
    {"inf", std::chars_format::general, std::errc{}, 3, kInf},
    {"-Infinity", std::chars_format::general, std::errc{}, 9, -kInf},
    {"nan", std::chars_format::general, std::errc{}, 3, kNan},
    {"-NaN", std::chars_format::general, std::errc{}, 4, kNan},
    {"nan(0x1f)", std::chars_format::general, std::errc{}, 9, kNan},
    // Where reading stops: the rest is the caller's to refuse.
    {"1e", std::chars_format::general, std::errc{}, 1, 1.0},
    {"1e+", std::chars_format::general, std::errc{}, 1, 1.0},
    {"12abc", std::chars_format::general, std::errc{}, 2, 12.0},
    {"1,5", std::chars_format::general, std::errc{}, 1, 1.0},
    {"0x10", std::chars_format::general, std::errc{}, 1, 0.0},
    {"1.2.3", std::chars_format::general, std::errc{}, 3, 1.2},
    // Refused: nothing read, the value untouched.
    {"", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {"+1", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {" 1", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {".", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {"-", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {"e5", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    {"-.e1", std::chars_format::general, std::errc::invalid_argument, 0, kUntouched},
    // Out of range either way: read to the end, the value untouched.
    {"1e400", std::chars_format::general, std::errc::result_out_of_range, 5, kUntouched},
    {"-1e400", std::chars_format::general, std::errc::result_out_of_range, 6, kUntouched},
    {"1e-400", std::chars_format::general, std::errc::result_out_of_range, 6, kUntouched},
    // Fixed (--start, the export's times): no exponent.
    {"12.5", std::chars_format::fixed, std::errc{}, 4, 12.5},
    {"1e3", std::chars_format::fixed, std::errc{}, 1, 1.0},
    {"0.000000000000000000001", std::chars_format::fixed, std::errc{}, 23, 1e-21},
    {"+3", std::chars_format::fixed, std::errc::invalid_argument, 0, kUntouched},
    // Scientific: the exponent is required.
    {"1e3", std::chars_format::scientific, std::errc{}, 3, 1000.0},
    {"12.5", std::chars_format::scientific, std::errc::invalid_argument, 0, kUntouched},
};

void check_reader(Reader read, const char* name) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name) + " \"" + c.text + "\"");
        double value = kUntouched;
        const char* first = c.text.data();
        const std::from_chars_result result = read(first, first + c.text.size(), value, c.format);
        EXPECT_EQ(result.ec, c.error);
        EXPECT_EQ(static_cast<std::size_t>(result.ptr - first), c.consumed);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(DecimalChars, ReadsAsTheStandardLibraryDoes) { check_reader(decimal_from_chars, "decimal_from_chars"); }

TEST(DecimalChars, PortableReadingAgrees) {
    check_reader(decimal_from_chars_portable, "decimal_from_chars_portable");
}

}  // namespace
