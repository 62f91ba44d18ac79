// The message box that the window shows over its last presented image: where its parts lie in a
// window of a given size, and how they are drawn. (The wait for its dismissal is SdlServices'
// MessageBox, in window/message_box.cpp; the layout and drawing are in
// window/message_box_layout.cpp.)
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/rect.hpp"
#include "raster/surface.hpp"
#include "text/text_layout.hpp"

// The size of the box's texts, in points.
constexpr double BoxPoints = 10;

// The face that draws a box's text, and how the box's texts measure: in the program the real
// faces (BoxTextIn), in the tests a fixed pitch.
struct BoxTextMetrics {
    int Face = 0;                                    // of the text's lines (text/text.hpp)
    int LineHeight = 0;                              // of one line
    int TitleWidth = 0;                              // of the caption's title
    CharacterAdvance Advance;                        // of one character, where lines break
    std::function<int(std::string_view)> LineWidth;  // of a line as drawn
};

// The face that the whole text needs, measured at BoxPoints.
BoxTextMetrics BoxTextIn(std::string_view text);

// Where everything of a message box lies in the window. The box is centred; it is at least wide
// enough for the caption's title and the OK button. Its text breaks into lines no wider than the
// window leaves room for (600 pixels at most), and no more lines than fit its height, the last
// ending in "…" where the text goes on.
struct BoxLayout {
    Rect Box;      // the whole box, its frame included
    Rect Caption;  // the caption bar with the title
    Rect Icon;     // the information sign; empty where the box has none
    Rect Text;     // the lines, one under the other
    Rect Button;   // the OK button
    std::vector<std::string> Lines;
    int Face = 0;  // the lines' face
    int LineHeight = 0;
};

BoxLayout LayOutBox(std::string_view text, bool icon, int window_width, int window_height,
                    const BoxTextMetrics& metrics);

// The box drawn over what the surface holds, in the classic dialog's colours; the surface's text
// and brush state is left as the box's drawing set it.
void DrawMessageBox(Surface& surface, const BoxLayout& layout, bool icon);
