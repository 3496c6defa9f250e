// What a YAML value means to the scene reader: the f32 syntax of plain scalars, and the words
// that describe a value in an error message ("what was found").
//
// Pure functions over YamlNode; no state, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/scene/yaml_tree.h"

// The number a plain scalar's text stands for, narrowed to f32; absent if the text is not one.
// Accepted: an optional sign, digits with an optional point and fraction (".5" and "5." too),
// an optional exponent, and the words .inf/.Inf/.INF (with an optional sign) and
// .nan/.NaN/.NAN. The text is read as f64 first: beyond f64's range it is not a number
// (1e400); below it, it reads as zero (1e-400), as the nearest f64 is. The f64 is then rounded
// to the nearest f32, so a finite value past f32's largest reads as infinity.
std::optional<float> parse_f32(std::string_view text);

// A value as an error message names it, after YAML's core schema for plain scalars:
//   unit value            an empty plain scalar or a null word (~, null, Null, NULL)
//   boolean `true`        true/True/TRUE, false/False/FALSE
//   integer `10`          decimal within 64 bits, 0x hexadecimal, 0o octal (as written)
//   floating point `1.5`  what parse_f32 accepts (as written)
//   string "abc"          any other plain scalar, and every quoted or tagged scalar
//   sequence, map         collections
// Strings are quoted with ", \ and control characters escaped, so the message stays on one line.
// The node must not be an alias (resolve it first).
std::string describe_value(const YamlNode& node);
