// parse_scene: reads the one YAML document of a scene file into SceneConfig's records.
//
// Each record is read from a mapping in document order, against a table of its fields; unknown
// keys are skipped with their values unread. The first problem unwinds the whole reader
// (SceneError), so a half-read scene never leaves this file. The reader only descends along the
// record types, whose depth is fixed, so neither deep nesting nor cyclic aliases can make it
// recurse further; what aliases repeat is charged against a budget instead.
#include "main/scene/scene.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "main/scene/yaml_scalar.h"
#include "main/scene/yaml_tree.h"

namespace {

// How much an alias may make the reader copy, counted as a rough size in bytes of the values
// read through it: a few anchors that refer to each other can otherwise stand for an
// exponential amount of data in a small file. A real scene repeats a few kilobytes at most.
constexpr std::size_t kAliasExpansionLimitBytes = std::size_t{16} << 20;
constexpr std::size_t kChargePerValueBytes = 32;

// The first problem found, already described; ends the read.
struct SceneError {
    std::string description;
};

bool is_empty_plain(const YamlNode& node) {
    return node.kind == YamlKind::Scalar && node.plain && node.text.empty();
}

std::string invalid_type(const YamlNode& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_value(found), expected);
}

class SceneReader;

// One field of a record: its key, whether it must appear, and how its value is read into place.
template <typename Record>
struct Field {
    std::string_view name;
    bool required;
    void (*read)(SceneReader& reader, std::uint32_t node, Record& record);
};

// The name used in "expected struct ..." and the fields in declaration order (the order in which
// a missing field is looked for).
template <typename Record>
struct RecordInfo;

template <typename Record>
concept SceneRecord = requires { RecordInfo<Record>::kName; };

class SceneReader {
public:
    explicit SceneReader(const YamlDocument& document) : document_(document) {}

    void read(std::uint32_t index, std::string& text);
    void read(std::uint32_t index, float& number);
    void read(std::uint32_t index, std::array<float, 4>& color);
    void read(std::uint32_t index, TrackInterpolation& mode);
    template <typename Entry>
    void read(std::uint32_t index, std::vector<Entry>& list);
    template <SceneRecord Record>
    void read(std::uint32_t index, Record& record);

private:
    // The value at a node as written there, with an alias followed. Everything read while an
    // alias is being followed is charged to the expansion budget.
    class Visit {
    public:
        Visit(SceneReader& reader, std::uint32_t index)
            : reader_(reader),
              through_alias_(reader.document_.nodes[index].kind == YamlKind::Alias),
              node_(reader.document_.resolve(index)) {
            if (through_alias_) ++reader_.alias_depth_;
            if (reader_.alias_depth_ > 0) reader_.charge(node_, index);
        }
        ~Visit() {
            if (through_alias_) --reader_.alias_depth_;
        }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

        const YamlNode& node() const { return node_; }

    private:
        SceneReader& reader_;
        bool through_alias_;
        const YamlNode& node_;
    };

    // Names the value being read in error messages, e.g. phases[2].passes[1].shader.
    struct PathSegment {
        std::string_view field;  // empty for a list entry
        std::size_t index = 0;
    };
    class PathGuard {
    public:
        PathGuard(SceneReader& reader, PathSegment segment) : reader_(reader) {
            reader_.path_.push_back(segment);
        }
        ~PathGuard() { reader_.path_.pop_back(); }
        PathGuard(const PathGuard&) = delete;
        PathGuard& operator=(const PathGuard&) = delete;

    private:
        SceneReader& reader_;
    };

    std::string_view key_text(std::uint32_t index) {
        const YamlNode& key = document_.resolve(index);
        if (key.kind != YamlKind::Scalar) fail(invalid_type(key, "field identifier"), index);
        return key.text;
    }

    void charge(const YamlNode& node, std::uint32_t index) {
        expanded_bytes_ += kChargePerValueBytes + node.text.size();
        if (expanded_bytes_ > kAliasExpansionLimitBytes) {
            fail(fmt::format("aliases expand to more than {} MiB", kAliasExpansionLimitBytes >> 20), index);
        }
    }

    // `index` is the node as written at the failing place, so an alias reports its own position.
    [[noreturn]] void fail(std::string problem, std::uint32_t index) const {
        throw SceneError{fmt::format("{} at {}, {}", problem, path_text(),
                                     line_and_column(document_.nodes[index].mark))};
    }

    std::string path_text() const {
        if (path_.empty()) return "<root>";
        std::string text;
        for (const PathSegment& segment : path_) {
            if (segment.field.empty()) {
                text += fmt::format("[{}]", segment.index);
            } else {
                if (!text.empty()) text += '.';
                text += segment.field;
            }
        }
        return text;
    }

    const YamlDocument& document_;
    std::vector<PathSegment> path_;
    int alias_depth_ = 0;
    std::size_t expanded_bytes_ = 0;
};

template <typename Record, auto Member>
constexpr Field<Record> field(std::string_view name, bool required = true) {
    return {name, required,
            [](SceneReader& reader, std::uint32_t node, Record& record) { reader.read(node, record.*Member); }};
}

template <>
struct RecordInfo<SceneConfig> {
    static constexpr std::string_view kName = "struct SceneConfig";
    static constexpr std::array kFields{
        field<SceneConfig, &SceneConfig::music>("music"),
        field<SceneConfig, &SceneConfig::post_processing>("post_processing"),
        field<SceneConfig, &SceneConfig::text_overlays>("text_overlays"),
        field<SceneConfig, &SceneConfig::phases>("phases"),
        field<SceneConfig, &SceneConfig::tracks>("tracks", false),
        field<SceneConfig, &SceneConfig::bpm>("bpm", false),
        field<SceneConfig, &SceneConfig::beat_offset>("beat_offset", false),
    };
};

template <>
struct RecordInfo<PhaseDef> {
    static constexpr std::string_view kName = "struct PhaseDef";
    static constexpr std::array kFields{
        field<PhaseDef, &PhaseDef::name>("name"),
        field<PhaseDef, &PhaseDef::start>("start"),
        field<PhaseDef, &PhaseDef::duration>("duration"),
        field<PhaseDef, &PhaseDef::fade_in>("fade_in"),
        field<PhaseDef, &PhaseDef::fade_out>("fade_out"),
        field<PhaseDef, &PhaseDef::passes>("passes"),
    };
};

template <>
struct RecordInfo<PassDef> {
    static constexpr std::string_view kName = "struct PassDef";
    static constexpr std::array kFields{
        field<PassDef, &PassDef::type>("type"),
        // Left out, it stays the empty text: a "buffer" pass then renders into the buffer of
        // that name.
        field<PassDef, &PassDef::id>("id", false),
        field<PassDef, &PassDef::shader>("shader"),
        field<PassDef, &PassDef::inputs>("inputs"),
    };
};

template <>
struct RecordInfo<TextOverlayDef> {
    static constexpr std::string_view kName = "struct TextOverlayDef";
    static constexpr std::array kFields{
        field<TextOverlayDef, &TextOverlayDef::text>("text"),
        field<TextOverlayDef, &TextOverlayDef::start>("start"),
        field<TextOverlayDef, &TextOverlayDef::end>("end"),
        field<TextOverlayDef, &TextOverlayDef::x>("x"),
        field<TextOverlayDef, &TextOverlayDef::y>("y"),
        field<TextOverlayDef, &TextOverlayDef::size>("size"),
        field<TextOverlayDef, &TextOverlayDef::color>("color"),
        field<TextOverlayDef, &TextOverlayDef::fade_in>("fade_in"),
        field<TextOverlayDef, &TextOverlayDef::fade_out>("fade_out"),
    };
};

template <>
struct RecordInfo<TrackDef> {
    static constexpr std::string_view kName = "struct TrackDef";
    static constexpr std::array kFields{
        field<TrackDef, &TrackDef::name>("name"),
        field<TrackDef, &TrackDef::keys>("keys", false),
    };
};

template <>
struct RecordInfo<TrackKeyDef> {
    static constexpr std::string_view kName = "struct TrackKeyDef";
    static constexpr std::array kFields{
        field<TrackKeyDef, &TrackKeyDef::time>("time"),
        field<TrackKeyDef, &TrackKeyDef::value>("value"),
        // Left out, the key runs linearly to the next.
        field<TrackKeyDef, &TrackKeyDef::interpolation>("interpolation", false),
    };
};

template <>
struct RecordInfo<PostEffectKeyframe> {
    static constexpr std::string_view kName = "struct PostEffectKeyframe";
    static constexpr std::array kFields{
        field<PostEffectKeyframe, &PostEffectKeyframe::time>("time"),
        field<PostEffectKeyframe, &PostEffectKeyframe::effect1>("effect1"),
        field<PostEffectKeyframe, &PostEffectKeyframe::effect2>("effect2"),
    };
};

void SceneReader::read(std::uint32_t index, std::string& text) {
    const Visit visit(*this, index);
    if (visit.node().kind != YamlKind::Scalar) fail(invalid_type(visit.node(), "a string"), index);
    text = visit.node().text;
}

void SceneReader::read(std::uint32_t index, float& number) {
    const Visit visit(*this, index);
    const YamlNode& node = visit.node();
    std::optional<float> value;
    // Only a plain scalar is a number: "10" in quotes is text.
    if (node.kind == YamlKind::Scalar && node.plain) value = parse_f32(node.text);
    if (!value) fail(invalid_type(node, "f32"), index);
    number = *value;
}

void SceneReader::read(std::uint32_t index, std::array<float, 4>& color) {
    const Visit visit(*this, index);
    const YamlNode& node = visit.node();
    constexpr std::string_view kExpected = "an array of length 4";
    if (is_empty_plain(node)) fail(fmt::format("invalid length 0, expected {}", kExpected), index);
    if (node.kind != YamlKind::Sequence) fail(invalid_type(node, kExpected), index);
    const std::size_t total = node.children.size();
    for (std::size_t i = 0; i < total && i < color.size(); ++i) {
        const PathGuard guard(*this, {.field = {}, .index = i});
        read(node.children[i], color[i]);
    }
    if (total < color.size()) fail(fmt::format("invalid length {}, expected {}", total, kExpected), index);
    if (total > color.size()) fail(fmt::format("invalid length {}, expected sequence of 4 elements", total), index);
}

// A unit variant is written as its name, in any quoting style; any other name is an unknown
// variant, reported with the names that exist.
void SceneReader::read(std::uint32_t index, TrackInterpolation& mode) {
    struct Variant {
        std::string_view name;
        TrackInterpolation mode;
    };
    static constexpr std::array kVariants{
        Variant{"step", TrackInterpolation::Step},
        Variant{"linear", TrackInterpolation::Linear},
        Variant{"smooth", TrackInterpolation::Smooth},
        Variant{"ramp", TrackInterpolation::Ramp},
    };
    const Visit visit(*this, index);
    const YamlNode& node = visit.node();
    if (node.kind != YamlKind::Scalar) fail(invalid_type(node, "enum TrackInterpolation"), index);
    for (const Variant& variant : kVariants) {
        if (variant.name == node.text) {
            mode = variant.mode;
            return;
        }
    }
    fail(fmt::format("unknown variant `{}`, expected one of `step`, `linear`, `smooth`, `ramp`",
                     node.text),
         index);
}

template <typename Entry>
void SceneReader::read(std::uint32_t index, std::vector<Entry>& list) {
    const Visit visit(*this, index);
    const YamlNode& node = visit.node();
    if (is_empty_plain(node)) return;
    if (node.kind != YamlKind::Sequence) fail(invalid_type(node, "a sequence"), index);
    list.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const PathGuard guard(*this, {.field = {}, .index = i});
        read(node.children[i], list.emplace_back());
    }
}

template <SceneRecord Record>
void SceneReader::read(std::uint32_t index, Record& record) {
    constexpr const auto& kFields = RecordInfo<Record>::kFields;
    const Visit visit(*this, index);
    const YamlNode& node = visit.node();
    std::array<bool, kFields.size()> seen{};
    if (node.kind == YamlKind::Mapping) {
        for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
            const std::uint32_t key = node.children[i];
            const std::string_view name = key_text(key);
            for (std::size_t f = 0; f < kFields.size(); ++f) {
                if (kFields[f].name != name) continue;
                if (seen[f]) fail(fmt::format("duplicate field `{}`", name), key);
                seen[f] = true;
                const PathGuard guard(*this, {.field = kFields[f].name, .index = 0});
                kFields[f].read(*this, node.children[i + 1], record);
                break;
            }
        }
    } else if (!is_empty_plain(node)) {
        // An empty plain scalar ("key:" with nothing after it) is a record with no entries.
        fail(invalid_type(node, RecordInfo<Record>::kName), index);
    }
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        if (kFields[f].required && !seen[f]) fail(fmt::format("missing field `{}`", kFields[f].name), index);
    }
}

}  // namespace

SceneParseResult parse_scene(std::string_view yaml_text) {
    YamlParseResult parsed = parse_yaml_document(yaml_text);
    if (!parsed.document) return {std::nullopt, std::move(parsed.error)};
    try {
        SceneReader reader(*parsed.document);
        SceneConfig scene;
        reader.read(parsed.document->root, scene);
        return {std::move(scene), {}};
    } catch (const SceneError& error) {
        return {std::nullopt, error.description};
    }
}
