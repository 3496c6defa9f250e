// Reads a decimal floating-point number as std::from_chars does (no leading blanks, no '+' before
// the number, the "C" locale's '.', inf and nan words; chars_format::fixed stops before an
// exponent, scientific requires one), for the scene's scalars and the command line's times.
// The browser build's standard library has no floating-point std::from_chars: there
// decimal_from_chars reads the number itself, elsewhere it is std::from_chars. Hexadecimal
// formats are not read (the result is invalid_argument).
#pragma once

#include <charconv>

std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value,
                                          std::chars_format format = std::chars_format::general);

// The reading used where the library has none; built everywhere so that the tests hold it to the
// same cases as the library's.
std::from_chars_result decimal_from_chars_portable(const char* first, const char* last, double& value,
                                                   std::chars_format format = std::chars_format::general);
