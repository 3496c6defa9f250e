// Font: one parsed TrueType/OpenType font, ready for shaping (HarfBuzz) and rasterising
// (FreeType). Owns the font's bytes and both libraries' views of them, so it can be moved freely.
//
// Vertical metrics are in font units (descender negative). The text renderer's pixel scale is
// the distance from the ascender line to the descender line, so a scale of s pixels means
// s / (ascender - descender) pixels per font unit.
//
// Not thread-safe: FreeType's face holds the current size, and shaping and rasterising mutate
// the libraries' caches. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

struct FontMetrics {
    float units_per_em = 0.0f;
    float ascender = 0.0f;   // above the baseline, positive
    float descender = 0.0f;  // below the baseline, negative
    float line_gap = 0.0f;
};

struct FontParseResult;

class Font {
public:
    // Parses the bytes as a scalable TrueType/OpenType font (glyf or CFF outlines).
    static FontParseResult parse(std::vector<std::uint8_t> bytes);

    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    const FontMetrics& metrics() const { return metrics_; }
    // Pixels per font unit at a pixel scale (ascender to descender) of `scale_px`.
    float px_per_unit(float scale_px) const {
        return scale_px / (metrics_.ascender - metrics_.descender);
    }

    FT_FaceRec_* ft_face() const { return face_.get(); }
    hb_font_t* hb_font() const { return shaper_.get(); }

private:
    struct LibraryDone {
        void operator()(FT_LibraryRec_* library) const;
    };
    struct FaceDone {
        void operator()(FT_FaceRec_* face) const;
    };
    struct ShaperDone {
        void operator()(hb_font_t* font) const;
    };

    Font() = default;

    // Declared in dependency order: the shaper and the face read the bytes, the face belongs to
    // the library; destruction runs in reverse.
    std::unique_ptr<const std::vector<std::uint8_t>> bytes_;
    std::unique_ptr<FT_LibraryRec_, LibraryDone> library_;
    std::unique_ptr<FT_FaceRec_, FaceDone> face_;
    std::unique_ptr<hb_font_t, ShaperDone> shaper_;
    FontMetrics metrics_;
};

// Either a font or why the bytes are not one.
struct FontParseResult {
    std::optional<Font> font;
    std::string error;
};
