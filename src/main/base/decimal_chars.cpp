#include "main/base/decimal_chars.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [first, last) starts with the lower-case word, in any case.
bool starts_with_word(const char* first, const char* last, const char* word) {
    for (; *word != '\0'; ++first, ++word) {
        if (first == last || lower(*first) != *word) return false;
    }
    return true;
}

// inf, infinity, nan and nan(chars), in any case; the end of the word, or nullptr.
const char* special_word_end(const char* first, const char* last, double& special) {
    if (starts_with_word(first, last, "infinity")) {
        special = std::numeric_limits<double>::infinity();
        return first + 8;
    }
    if (starts_with_word(first, last, "inf")) {
        special = std::numeric_limits<double>::infinity();
        return first + 3;
    }
    if (!starts_with_word(first, last, "nan")) return nullptr;
    special = std::numeric_limits<double>::quiet_NaN();
    const char* end = first + 3;
    if (end != last && *end == '(') {
        const char* p = end + 1;
        while (p != last && (is_digit(*p) || (lower(*p) >= 'a' && lower(*p) <= 'z') || *p == '_')) ++p;
        if (p != last && *p == ')') end = p + 1;
    }
    return end;
}

}  // namespace

std::from_chars_result decimal_from_chars_portable(const char* first, const char* last, double& value,
                                                   std::chars_format format) {
    const std::from_chars_result invalid{first, std::errc::invalid_argument};
    if (format == std::chars_format::hex) return invalid;
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;

    double special = 0.0;
    if (const char* end = special_word_end(p, last, special)) {
        value = negative ? -special : special;
        return {end, std::errc{}};
    }

    // The longest prefix that is a number: digits, a '.', digits, then an exponent where the
    // format has one and it has digits.
    bool nonzero = false;
    std::size_t digits = 0;
    auto take_digits = [&] {
        for (; p != last && is_digit(*p); ++p) {
            ++digits;
            nonzero = nonzero || *p != '0';
        }
    };
    take_digits();
    if (p != last && *p == '.') {
        ++p;
        take_digits();
    }
    if (digits == 0) return invalid;
    const bool exponent_allowed = format != std::chars_format::fixed;
    const bool exponent_required = format == std::chars_format::scientific;
    bool has_exponent = false;
    if (exponent_allowed && p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && is_digit(*q)) {
            while (q != last && is_digit(*q)) ++q;
            p = q;
            has_exponent = true;
        }
    }
    if (exponent_required && !has_exponent) return invalid;

    // strtod reads the same text once the '.' is the current locale's decimal point.
    std::string text(first, p);
    const char point = *std::localeconv()->decimal_point;
    for (char& c : text) {
        if (c == '.') c = point;
    }
    const int saved_errno = errno;
    const double result = std::strtod(text.c_str(), nullptr);
    errno = saved_errno;
    // Out of range: too large for a double, or digits that are not all zero read as zero. The
    // value is left as it was, as std::from_chars leaves it.
    if (std::isinf(result) || (result == 0.0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = result;
    return {p, std::errc{}};
}

std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value,
                                          std::chars_format format) {
#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
    return decimal_from_chars_portable(first, last, value, format);
#else
    return std::from_chars(first, last, value, format);
#endif
}
