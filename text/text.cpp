// Rendered texts: faces found through fontconfig, glyphs rendered by SDL_ttf at 96 DPI, the
// alpha channel kept as coverage. Faces and rendered texts are cached for the program's life.
#include "text/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/error.hpp"

namespace {

// A failure to find or open a face, with its cause where the program ran out of descriptors or
// memory (fontconfig then finds no configuration and no face).
std::string WithShortage(std::string message) {
    if (const std::string shortage = ResourceShortage(); !shortage.empty())
        message += "; " + shortage;
    return message;
}

constexpr const char* PreferredFamily = "Liberation Sans";
constexpr const char* FallbackFamily = "sans-serif";
constexpr int Dpi = 96;
constexpr int LargestPoints = 1000;

// ---- Faces ----------------------------------------------------------------------------------

// A font file found by fontconfig, with what a text needs to know to choose it.
struct FaceFile {
    std::string Family;
    std::string File;
    int Index = 0;
    FcCharSet* Charset = nullptr;  // owned
};

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

PatternPtr FamilyPattern(const char* family, FontStyle style) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) throw RunError("fontconfig: out of memory");
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        style == FontStyle::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// The file, index, family and character set of a font pattern; false when it names no file.
bool ReadFace(FcPattern* font, FaceFile& face) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    FcChar8* family = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    FcPatternGetString(font, FC_FAMILY, 0, &family);
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
    face.File = reinterpret_cast<const char*>(file);
    face.Family = family ? reinterpret_cast<const char*>(family) : face.File;
    face.Index = index;
    face.Charset = charset ? FcCharSetCopy(charset) : nullptr;
    return true;
}

// The best match of a family, or nothing when fontconfig has none or substitutes another
// family for it (fontconfig always answers with some face).
bool MatchFamily(const char* family, FontStyle style, bool exact, FaceFile& face) {
    PatternPtr pattern = FamilyPattern(family, style);
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || !ReadFace(match.get(), face)) return false;
    if (exact && strcasecmp(face.Family.c_str(), family) != 0) {
        FcCharSetDestroy(face.Charset);
        face = FaceFile{};
        return false;
    }
    return true;
}

// "Liberation Sans", else whatever fontconfig gives for "sans-serif", per style.
const FaceFile& PreferredFace(FontStyle style) {
    static auto& faces = *new std::map<FontStyle, FaceFile>;  // lives as long as the program
    auto found = faces.find(style);
    if (found != faces.end()) return found->second;
    FaceFile face;
    if (!MatchFamily(PreferredFamily, style, true, face) &&
        !MatchFamily(FallbackFamily, style, false, face))
        throw RunError(WithShortage(std::string("font face \"") + PreferredFamily +
                                    "\" not found, nor any \"" + FallbackFamily +
                                    "\" face (fontconfig)"));
    return faces.emplace(style, std::move(face)).first->second;
}

// The sans-serif faces in fontconfig's order of preference, per style, read once.
const std::vector<FaceFile>& SansSerifFaces(FontStyle style) {
    static auto& lists = *new std::map<FontStyle, std::vector<FaceFile>>;
    auto found = lists.find(style);
    if (found != lists.end()) return found->second;
    std::vector<FaceFile> faces;
    PatternPtr pattern = FamilyPattern(FallbackFamily, style);
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> set(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FaceFile face;
            if (ReadFace(set->fonts[i], face) && face.Charset) faces.push_back(std::move(face));
        }
    }
    return lists.emplace(style, std::move(faces)).first->second;
}

// The code points of a UTF-8 text; a malformed byte counts as U+FFFD, as SDL_ttf draws it.
std::u32string CodePoints(std::string_view utf8) {
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        bool valid = length > 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(valid ? point : U'\uFFFD');
        i += valid ? length : 1;
    }
    return points;
}

bool Covers(const FaceFile& face, const std::u32string& points) {
    if (!face.Charset) return false;
    for (char32_t point : points)
        if (point >= 0x20 && !FcCharSetHasChar(face.Charset, point)) return false;
    return true;
}

// The preferred face when it has every character of the text, else the first sans-serif face
// that has them all; when none has, the preferred face (it draws its missing-glyph boxes).
const FaceFile& FaceFor(std::string_view utf8, FontStyle style) {
    const FaceFile& preferred = PreferredFace(style);
    const std::u32string points = CodePoints(utf8);
    if (Covers(preferred, points)) return preferred;
    for (const FaceFile& face : SansSerifFaces(style))
        if (Covers(face, points)) return face;
    return preferred;
}

TTF_Font* OpenFace(const FaceFile& face, int points) {
    static bool started = false;
    if (!started) {
        if (TTF_Init() != 0)
            throw RunError(std::string("cannot start the font renderer (SDL_ttf): ") +
                           TTF_GetError());
        started = true;
    }
    static auto& fonts = *new std::map<std::tuple<std::string, int, int>, TTF_Font*>;
    const auto key = std::make_tuple(face.File, face.Index, points);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    TTF_Font* font = TTF_OpenFontIndexDPI(face.File.c_str(), points, face.Index, Dpi, Dpi);
    if (!font)
        throw RunError(WithShortage("cannot open the font face \"" + face.Family + "\" (" +
                                    face.File + ") at " + std::to_string(points) +
                                    " points: " + TTF_GetError()));
    fonts.emplace(key, font);
    return font;
}

// The faces that TextFaceFor has named, by number; they live as long as the program.
std::vector<const FaceFile*>& NamedFaces() {
    static auto& faces = *new std::vector<const FaceFile*>;
    return faces;
}

// In the face given, or when null in the face that the text needs.
TextMask Render(std::string_view utf8, int points, FontStyle style, const FaceFile* in_face) {
    TextMask mask;
    if (utf8.empty() || points <= 0) return mask;
    const FaceFile& face = in_face != nullptr ? *in_face : FaceFor(utf8, style);
    TTF_Font* font = OpenFace(face, points);
    const std::string text(utf8);
    // A text of zero-width characters only has nothing to draw (SDL_ttf would call it an error).
    int text_width = 0;
    int text_height = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &text_width, &text_height) != 0)
        throw RunError("cannot measure the text " + QuoteValue(text) + " in the font face \"" +
                       face.Family + "\": " + TTF_GetError());
    if (text_width == 0) return mask;
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered)
        throw RunError("cannot render the text " + QuoteValue(text) + " in the font face \"" +
                       face.Family + "\": " + TTF_GetError());
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> owned(rendered, SDL_FreeSurface);
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!converted)
            throw RunError("cannot convert the rendered text " + QuoteValue(text) + ": " +
                           SDL_GetError());
        owned.reset(converted);
    }
    SDL_Surface* surface = owned.get();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        throw RunError("cannot read the rendered text " + QuoteValue(text) + ": " + SDL_GetError());
    mask.Width = surface->w;
    mask.Height = surface->h;
    mask.Coverage.resize(static_cast<std::size_t>(mask.Width) * mask.Height);
    for (int y = 0; y < mask.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + std::ptrdiff_t{y} * surface->pitch);
        for (int x = 0; x < mask.Width; ++x)
            mask.Coverage[std::size_t(y) * mask.Width + x] =
                static_cast<std::uint8_t>(row[x] >> 24);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return mask;
}

// ---- The cache of rendered texts ------------------------------------------------------------

struct TextKey {
    std::string Text;
    int Points;
    FontStyle Style;
    int Face = -1;  // a face of TextFaceFor, or -1: the face the text needs
};

struct TextKeyView {
    std::string_view Text;
    int Points;
    FontStyle Style;
    int Face = -1;
};

// Looked up by a view of the text, so a hit allocates nothing.
struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& key) const {
        const std::size_t h = std::hash<std::string_view>{}(key.Text);
        return h ^
               (static_cast<std::size_t>(key.Points) * 0x9E3779B97F4A7C15ull +
                static_cast<std::size_t>(key.Style) + static_cast<std::size_t>(key.Face + 1) * 4);
    }
    std::size_t operator()(const TextKey& key) const {
        return (*this)(TextKeyView{key.Text, key.Points, key.Style, key.Face});
    }
};

struct TextKeyEqual {
    using is_transparent = void;
    static TextKeyView View(const TextKey& key) {
        return {key.Text, key.Points, key.Style, key.Face};
    }
    static TextKeyView View(const TextKeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const TextKeyView x = View(a);
        const TextKeyView y = View(b);
        return x.Points == y.Points && x.Style == y.Style && x.Face == y.Face && x.Text == y.Text;
    }
};

using TextCache = std::unordered_map<TextKey, TextMask, TextKeyHash, TextKeyEqual>;

// Sizes go to the font renderer as whole points; a size below half a point draws nothing.
int WholePoints(double points) {
    if (!(points < LargestPoints + 0.5))
        throw RunError("text size " + std::to_string(points) + " points is out of range (at most " +
                       std::to_string(LargestPoints) + ")");
    return points < 0.5 ? 0 : static_cast<int>(std::nearbyint(points));
}

const TextMask& Cached(TextCache& cache, std::string_view utf8, int points, FontStyle style,
                       int face = -1) {
    auto found = cache.find(TextKeyView{utf8, points, style, face});
    if (found != cache.end()) return found->second;
    TextMask mask = Render(utf8, points, style, face >= 0 ? NamedFaces()[face] : nullptr);
    return cache.emplace(TextKey{std::string(utf8), points, style, face}, std::move(mask))
        .first->second;
}

// Enough for every count a pass prints and the ones the next passes print again.
constexpr std::size_t ChangingTextLimit = 256;

}  // namespace

const TextMask& RenderText(std::string_view utf8, double points, FontStyle style) {
    // Node-based: a reference to a cached mask stays valid when the table grows. Like the
    // faces, never destroyed: references to it may be used until the very end.
    static auto& cache = *new TextCache;
    return Cached(cache, utf8, WholePoints(points), style);
}

void LoadFaces(std::initializer_list<double> points) {
    const FaceFile& face = PreferredFace(FontStyle::Regular);
    for (const double size : points) {
        const int whole = WholePoints(size);
        if (whole > 0) OpenFace(face, whole);
    }
}

const TextMask& RenderChangingText(std::string_view utf8, double points, FontStyle style) {
    static auto& cache = *new TextCache;
    const int size = WholePoints(points);
    if (cache.size() >= ChangingTextLimit && !cache.contains(TextKeyView{utf8, size, style}))
        cache.clear();
    return Cached(cache, utf8, size, style);
}

int TextFaceFor(std::string_view utf8, FontStyle style) {
    const FaceFile* face = &FaceFor(utf8, style);
    std::vector<const FaceFile*>& faces = NamedFaces();
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i] == face) return static_cast<int>(i);
    faces.push_back(face);
    return static_cast<int>(faces.size() - 1);
}

int GlyphAdvance(int face, char32_t point, double points) {
    static auto& advances = *new std::unordered_map<std::uint64_t, int>;
    const int size = WholePoints(points);
    const std::uint64_t key =
        std::uint64_t{point} << 32 | std::uint64_t(size) << 16 | static_cast<std::uint64_t>(face);
    if (const auto found = advances.find(key); found != advances.end()) return found->second;
    int advance = 0;
    int min_x, max_x, min_y, max_y;
    if (size <= 0 || point > 0x10FFFF ||
        TTF_GlyphMetrics32(OpenFace(*NamedFaces().at(face), size), point, &min_x, &max_x, &min_y,
                           &max_y, &advance) != 0)
        advance = 0;
    advances.emplace(key, advance);
    return advance;
}

const TextMask& RenderTextInFace(int face, std::string_view utf8, double points) {
    static auto& cache = *new TextCache;
    return Cached(cache, utf8, WholePoints(points), FontStyle::Regular, face);
}
