// One YAML document as a flat, read-only tree of nodes, built from yaml-cpp's parser events.
//
// It keeps what the scene reader needs and yaml-cpp's own node API drops: whether a scalar was
// written plain (no quotes, no tag), and whether a null was written out ("~", "null") or left
// empty. Aliases stay references to their anchored node, so repeating an anchor costs nothing
// here; how far to follow them is the reader's decision. Nodes live in one vector and refer to
// each other by index, so no nesting depth makes building or destroying the tree recurse
// (yaml-cpp itself stops at a fixed depth, reported as "YAML nesting too deep").
//
// The tree is a plain value owned by the caller; nothing here is shared or thread-aware.
// yaml-cpp stays behind this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A position in the text, counted from 0 as yaml-cpp counts (columns in bytes).
struct YamlMark {
    int line = 0;
    int column = 0;
};

enum class YamlKind : std::uint8_t { Scalar, Sequence, Mapping, Alias };

struct YamlNode {
    YamlKind kind = YamlKind::Scalar;
    // Scalars only: written without quotes and without a tag. A null is a plain scalar whose text
    // is the word as written ("~", "null", "Null", "NULL"), or empty when nothing was written.
    bool plain = false;
    YamlMark mark;
    std::string text;
    // Sequence entries in order; for a mapping, key and value indices alternating.
    std::vector<std::uint32_t> children;
    // Alias only: the anchored node it stands for (never itself an alias).
    std::uint32_t target = 0;
};

struct YamlDocument {
    std::vector<YamlNode> nodes;
    std::uint32_t root = 0;

    // The node an index stands for, with an alias replaced by its anchored node.
    const YamlNode& resolve(std::uint32_t index) const {
        const YamlNode& node = nodes[index];
        return node.kind == YamlKind::Alias ? nodes[node.target] : node;
    }
};

// Either the one document of the text, or a description of why there is none: yaml-cpp's own
// message for a syntax error, "no YAML document", "unexpected second YAML document" or
// "YAML nesting too deep", each followed by " at line L column C" (counted from 1).
struct YamlParseResult {
    std::optional<YamlDocument> document;
    std::string error;
};

YamlParseResult parse_yaml_document(std::string_view text);

// "line L column C", counted from 1.
std::string line_and_column(const YamlMark& mark);
