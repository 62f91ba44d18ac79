// Rendered texts: glyph coverage of a text in a font face at a size, found through fontconfig
// and rendered with SDL_ttf at 96 DPI. Rendered texts are cached, so a text drawn on every pass
// is rendered once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "raster/text_mask.hpp"

enum class FontStyle { Regular, Bold };

// The face is "Liberation Sans" (falling back to "sans-serif"); a text that face cannot show is
// rendered with the first sans-serif face whose character set covers all of it. A face that
// cannot be found or opened raises a RunError naming it. The reference stays valid for the life
// of the program.
const TextMask& RenderText(std::string_view utf8, double points,
                           FontStyle style = FontStyle::Regular);

// Finds the regular face and opens it at each of the sizes, as the first text at each size would:
// the font set-up done before the window is shown, so that the first frame that prints takes no
// longer than the ones after it. Raises a RunError as RenderText does.
void LoadFaces(std::initializer_list<double> points);

// As RenderText, for texts that change from pass to pass (the counts of a run), which would
// otherwise pile up in the cache for ever. They are kept in a small cache of their own that is
// emptied when full, so the reference is valid only until the next call of this function.
const TextMask& RenderChangingText(std::string_view utf8, double points,
                                   FontStyle style = FontStyle::Regular);

// A text laid out in lines (a message box's) is measured and drawn in the one face that its whole
// text needs, so that every line is as wide as its characters' advances say. The face's number,
// valid for the life of the program:
int TextFaceFor(std::string_view utf8, FontStyle style = FontStyle::Regular);
// The advance in pixels of one character in that face at the size; 0 where the face cannot say.
// Cached.
int GlyphAdvance(int face, char32_t point, double points);
// As RenderText, in that face (regular style).
const TextMask& RenderTextInFace(int face, std::string_view utf8, double points);
