/*
 * Classifies plain YAML scalar text. parse_f32 first checks the float syntax with split_decimal,
 * converts through decimal_from_chars to f64, sorts out out-of-range results with is_too_large,
 * and narrows to f32 with narrow_to_f32. describe_value tries null, boolean, integer and float
 * readings in that order, so the first that matches names the value, and falls back to a quoted
 * string.
 */
#include "main/scene/yaml_scalar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "main/base/decimal_chars.h"

namespace {

// ASCII only; unlike std::isdigit it does not depend on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t from) {
    // Length of the digit run starting at `from`, 0 at the end or at a non-digit: ("12a", 0) gives
    // 2.
    std::size_t end = from;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - from;
}

// Exact, case-sensitive comparison, so a spelling counts only when it is listed.
bool one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

// An unsigned decimal number with optional point, fraction and exponent, split into its parts;
// absent if the text is anything else.
struct DecimalParts {
    // Either integer or fraction may be empty (".5", "5."), but not both; all three views point
    // into the text given to split_decimal and must not outlive it.
    std::string_view integer;
    std::string_view fraction;
    std::string_view exponent;  // with its sign, without the 'e'
};

std::optional<DecimalParts> split_decimal(std::string_view text) {
    // Scans digits, an optional '.' with digits, then an optional exponent, and fails unless the
    // whole text is consumed; no leading sign is accepted, since parse_f32 strips it first.
    DecimalParts parts;
    std::size_t at = 0;
    parts.integer = text.substr(at, count_digits(text, at));
    at += parts.integer.size();
    if (at < text.size() && text[at] == '.') {
        ++at;
        parts.fraction = text.substr(at, count_digits(text, at));
        at += parts.fraction.size();
    }
    // Rejects a lone "." and text starting with 'e', such as "e5", before any exponent is read.
    if (parts.integer.empty() && parts.fraction.empty()) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const std::size_t sign = at + 1;
        std::size_t digits_from = sign;
        if (digits_from < text.size() && (text[digits_from] == '+' || text[digits_from] == '-')) ++digits_from;
        const std::size_t digits = count_digits(text, digits_from);
        // "1e" and "1e+" fail here instead of reading as 1.
        if (digits == 0) return std::nullopt;
        // The view starts right after the 'e' and includes the sign: "2.5e-3" gives "-3".
        parts.exponent = text.substr(sign, digits_from - sign + digits);
        at = digits_from + digits;
    }
    // Trailing text such as "1.5x" or "1.2.3" leaves `at` short of the end.
    if (at != text.size()) return std::nullopt;
    return parts;
}

// Whether a number whose f64 reading is out of range is too large (rather than too small):
// the power of ten of its first significant digit decides.
bool is_too_large(const DecimalParts& parts) {
    long long exponent = 0;
    bool negative_exponent = false;
    for (char c : parts.exponent) {
        if (c == '-') negative_exponent = true;
        // Saturate: any exponent beyond a billion is far outside f64 either way.
        if (is_digit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    }
    if (negative_exponent) exponent = -exponent;
    const std::size_t first_integer = parts.integer.find_first_not_of('0');
    if (first_integer != std::string_view::npos) {
        // Integer "00120" with exponent "400": the leading 1 sits at power 5 - 2 - 1 = 2, and 2 +
        // 400 = 402 > 0, so too large.
        return static_cast<long long>(parts.integer.size() - first_integer - 1) + exponent > 0;
    }
    const std::size_t first_fraction = parts.fraction.find_first_not_of('0');
    if (first_fraction == std::string_view::npos) return false;
    // Fraction "0005" with exponent "-400": the leading 5 sits at power -(3 + 1) = -4, and -4 -
    // 400 = -404, so too small.
    return -static_cast<long long>(first_fraction + 1) + exponent > 0;
}

// Rounds to the nearest f32 (ties to even) without relying on an out-of-range conversion,
// whose result C++ leaves undefined.
float narrow_to_f32(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // The largest float plus half its spacing: from here on the nearest float, ties to even,
    // is the next power of two, which is infinity.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    const double magnitude = std::fabs(value);
    // Magnitudes up to the largest float take the ordinary cast, which rounds to nearest; only
    // those above it need the explicit choice between max and infinity.
    if (magnitude > kLargest) {
        const float rounded = magnitude >= kRoundsToInfinity ? std::numeric_limits<float>::infinity()
                                                             : std::numeric_limits<float>::max();
        // The sign goes back on after the magnitude is rounded, so -1e39 gives negative infinity.
        return value > 0 ? rounded : -rounded;
    }
    return static_cast<float>(value);
}

// An empty plain scalar, as left by "key:" with no value, counts as null.
bool is_null_word(std::string_view text) { return one_of(text, {"", "~", "null", "Null", "NULL"}); }

std::optional<bool> boolean_word(std::string_view text) {
    if (one_of(text, {"true", "True", "TRUE"})) return true;
    if (one_of(text, {"false", "False", "FALSE"})) return false;
    return std::nullopt;
}

bool fits_unsigned(std::string_view digits, int base) {
    // from_chars takes no sign for an unsigned type, so "0x-1" fails, and a bare "0x" fails on the
    // empty check.
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return error == std::errc{} && end == digits.data() + digits.size();
}

bool is_integer(std::string_view text) {
    // Hexadecimal and octal take no sign; decimal text may carry one and must fit in int64_t, so
    // "9223372036854775808" is no integer here and falls through to the float check.
    if (text.starts_with("0x")) return fits_unsigned(text.substr(2), 16);
    if (text.starts_with("0o")) return fits_unsigned(text.substr(2), 8);
    // A digit must follow the optional sign, so "+", "-" and "-x" fail before from_chars is tried.
    if (text.empty() || count_digits(text, text[0] == '+' || text[0] == '-' ? 1 : 0) == 0) return false;
    // from_chars takes '-' but not '+', so only a leading '+' is dropped.
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size();
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    // The doubled braces print literal braces around the hex digits.
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::optional<float> parse_f32(std::string_view text) {
    // The sign is stripped first so every later check sees the unsigned body; it is applied only
    // at the end, after any overflow has been judged on the magnitude.
    std::string_view body = text;
    bool negative = false;
    bool has_sign = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        has_sign = true;
        body.remove_prefix(1);
    }
    if (one_of(body, {".inf", ".Inf", ".INF"})) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    // A signed NaN is rejected: "-.nan" reaches split_decimal, which fails on a '.' with no digits
    // on either side.
    if (!has_sign && one_of(body, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<float>::quiet_NaN();

    const std::optional<DecimalParts> parts = split_decimal(body);
    if (!parts) return std::nullopt;
    // from_chars takes no '+' and ignores the locale; the syntax was checked above.
    double value = 0.0;
    const auto [end, error] = decimal_from_chars(body.data(), body.data() + body.size(), value);
    // The error does not say which way the range was left, so the digits decide; an underflow goes
    // on as zero and takes its sign below, so "-1e-400" gives -0.0.
    if (error == std::errc::result_out_of_range) {
        if (is_too_large(*parts)) return std::nullopt;
        value = 0.0;
    } else if (error != std::errc{} || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return narrow_to_f32(negative ? -value : value);
}

std::string describe_value(const YamlNode& node) {
    switch (node.kind) {
        case YamlKind::Sequence: return "sequence";
        case YamlKind::Mapping: return "map";
        case YamlKind::Alias: return "alias";
        case YamlKind::Scalar: break;
    }
    const std::string_view text = node.text;
    // A quoted or tagged scalar is always a string, even when it reads "10" or "true".
    if (!node.plain) return "string " + quoted(text);
    if (is_null_word(text)) return "unit value";
    if (const std::optional<bool> flag = boolean_word(text)) return *flag ? "boolean `true`" : "boolean `false`";
    // "0x1F" is named an integer here, while "1e3" fails this test at the 'e' and reaches the
    // float check.
    if (is_integer(text)) return fmt::format("integer `{}`", text);
    if (parse_f32(text)) return fmt::format("floating point `{}`", text);
    // Text that fails every plain-scalar reading, such as "abc" or "1.5x", falls back to a string.
    return "string " + quoted(text);
}
