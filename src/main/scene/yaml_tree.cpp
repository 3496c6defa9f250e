#include "main/scene/yaml_tree.h"

#include <array>
#include <optional>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

namespace {

YamlMark to_mark(const YAML::Mark& mark) { return {mark.line, mark.column}; }

// yaml-cpp counts positions from after a UTF-8 byte order mark; the text we look into keeps it.
std::size_t bom_length(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

class TreeBuilder final : public YAML::EventHandler {
public:
    explicit TreeBuilder(std::string_view source)
        : source_(source), source_offset_(bom_length(source)) {}

    YamlDocument take() { return std::move(document_); }

    // Where the innermost collection still open began, if any.
    std::optional<YamlMark> innermost_open_mark() const {
        if (open_.empty()) return std::nullopt;
        return document_.nodes[open_.back()].mark;
    }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        YamlNode node;
        node.plain = true;
        node.mark = to_mark(mark);
        node.text = null_word_at(mark);
        // For an empty mapping value yaml-cpp reports the position of whatever comes next,
        // often the following key; the key that was left without a value is the useful place.
        if (node.text.empty() && is_mapping_value_next()) node.mark = last_key_mark();
        add(std::move(node), anchor);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        if (anchor >= anchors_.size() || anchors_[anchor] == kNoNode) {
            throw YAML::ParserException(mark, "alias to an unknown anchor");
        }
        YamlNode node;
        node.kind = YamlKind::Alias;
        node.mark = to_mark(mark);
        node.target = anchors_[anchor];
        add(std::move(node), YAML::NullAnchor);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override {
        YamlNode node;
        // yaml-cpp tags a plain scalar "?" and a quoted one "!"; any explicit tag also means the
        // text is not to be read as a plain number.
        node.plain = tag == "?";
        node.mark = to_mark(mark);
        node.text = value;
        add(std::move(node), anchor);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(YamlKind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { open_.pop_back(); }

    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(YamlKind::Mapping, mark, anchor);
    }
    void OnMapEnd() override { open_.pop_back(); }

private:
    static constexpr std::uint32_t kNoNode = ~std::uint32_t{0};

    void open(YamlKind kind, const YAML::Mark& mark, YAML::anchor_t anchor) {
        YamlNode node;
        node.kind = kind;
        node.mark = to_mark(mark);
        open_.push_back(add(std::move(node), anchor));
    }

    std::uint32_t add(YamlNode node, YAML::anchor_t anchor) {
        const auto index = static_cast<std::uint32_t>(document_.nodes.size());
        document_.nodes.push_back(std::move(node));
        if (open_.empty()) {
            document_.root = index;
        } else {
            document_.nodes[open_.back()].children.push_back(index);
        }
        // The anchor is registered when its node starts, so an alias inside the node itself
        // (a cycle) already finds it; the reader's fixed depth keeps cycles harmless.
        if (anchor != YAML::NullAnchor) {
            if (anchor >= anchors_.size()) anchors_.resize(anchor + 1, kNoNode);
            anchors_[anchor] = index;
        }
        return index;
    }

    bool is_mapping_value_next() const {
        if (open_.empty()) return false;
        const YamlNode& parent = document_.nodes[open_.back()];
        return parent.kind == YamlKind::Mapping && parent.children.size() % 2 == 1;
    }

    YamlMark last_key_mark() const {
        return document_.nodes[document_.nodes[open_.back()].children.back()].mark;
    }

    // yaml-cpp reports "key: ~" and "key:" with the same null event; only the text at the
    // event's position tells whether a null word was written there. The position is that of the
    // node's properties (anchor, tag) if any, or, for an empty value, of the next token, which
    // may be a key spelt like a null word: a word followed by ':' is such a key, not this value.
    std::string null_word_at(const YAML::Mark& mark) const {
        if (mark.pos < 0) return {};
        std::size_t at = source_offset_ + static_cast<std::size_t>(mark.pos);
        const auto size = source_.size();
        while (at < size && (source_[at] == '&' || source_[at] == '!')) {
            while (at < size && !is_blank(source_[at]) && source_[at] != '\n' && source_[at] != '\r') ++at;
            while (at < size && is_blank(source_[at])) ++at;
        }
        // yaml-cpp counts positions in its own decoding of the bytes, which can run past them.
        if (at >= size) return {};
        constexpr std::array<std::string_view, 4> kNullWords{"~", "null", "Null", "NULL"};
        for (std::string_view word : kNullWords) {
            if (source_.substr(at, word.size()) != word) continue;
            std::size_t after = at + word.size();
            if (after < size && std::string_view(" \t\r\n,]}").find(source_[after]) == std::string_view::npos) {
                continue;
            }
            while (after < size && is_blank(source_[after])) ++after;
            if (after < size && source_[after] == ':') return {};
            return std::string(word);
        }
        return {};
    }

    std::string_view source_;
    std::size_t source_offset_;
    YamlDocument document_;
    std::vector<std::uint32_t> open_;     // the collections not yet ended, innermost last
    std::vector<std::uint32_t> anchors_;  // yaml-cpp's anchor number -> node index
};

// Stops the parser as soon as a further document begins, without reading it.
struct SecondDocument {
    YAML::Mark mark;
};

class SecondDocumentProbe final : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark& mark) override { throw SecondDocument{mark}; }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

YamlMark end_of(std::string_view text) {
    YamlMark mark;
    const std::size_t last_newline = text.rfind('\n');
    for (char c : text) mark.line += c == '\n' ? 1 : 0;
    mark.column = static_cast<int>(last_newline == std::string_view::npos ? text.size()
                                                                          : text.size() - last_newline - 1);
    return mark;
}

YamlParseResult failure(std::string problem, const YamlMark& mark) {
    return {std::nullopt, problem + " at " + line_and_column(mark)};
}

YamlParseResult failure(std::string problem, const YAML::Mark& mark) {
    if (mark.is_null()) return {std::nullopt, std::move(problem)};
    return failure(std::move(problem), to_mark(mark));
}

}  // namespace

std::string line_and_column(const YamlMark& mark) {
    return fmt::format("line {} column {}", mark.line + 1, mark.column + 1);
}

YamlParseResult parse_yaml_document(std::string_view text) {
    std::istringstream stream{std::string(text)};
    TreeBuilder builder(text);
    try {
        YAML::Parser parser(stream);
        if (!parser.HandleNextDocument(builder)) return failure("no YAML document", end_of(text));
        try {
            SecondDocumentProbe probe;
            parser.HandleNextDocument(probe);
        } catch (const SecondDocument& second) {
            return failure("unexpected second YAML document", second.mark);
        }
        return {builder.take(), {}};
    } catch (const YAML::DeepRecursion& e) {
        // yaml-cpp marks where its scanner stands, often the start of the text; the innermost
        // collection that was opened shows where the nesting went too deep.
        if (const std::optional<YamlMark> mark = builder.innermost_open_mark()) {
            return failure("YAML nesting too deep", *mark);
        }
        return failure("YAML nesting too deep", e.mark);
    } catch (const YAML::Exception& e) {
        return failure(e.msg, e.mark);
    }
}
