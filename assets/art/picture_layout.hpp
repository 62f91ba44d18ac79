// The layout of the built-in pictures and of the animation frames: the sizes and places that
// their drawing, the menu, the picture tests and the tests share.
#pragma once

namespace pictures {

// picLogo: the logo, a square, copied whole.
inline constexpr int LogoSize = 200;

// picmenu: MenuItems rows of cells, the items in their normal look in the left column and
// highlighted in the right one. The row of an item is its index: START, VERSION, EXIT.
inline constexpr int MenuCellWidth = 200;
inline constexpr int MenuCellHeight = 40;
inline constexpr int MenuItems = 3;
inline constexpr int MenuStripWidth = 2 * MenuCellWidth;
inline constexpr int MenuStripHeight = MenuItems * MenuCellHeight;
inline constexpr int HighlightedColumn = MenuCellWidth;  // where the right column begins

// picSprite: two halves of SpriteWidth x SpriteHalfHeight, the image above its mask; row
// SpriteMaskTop + r of the mask belongs to row r of the image.
inline constexpr int SpriteWidth = 200;
inline constexpr int SpriteHalfHeight = 40;
inline constexpr int SpriteHeight = 2 * SpriteHalfHeight;
inline constexpr int SpriteImageTop = 0;
inline constexpr int SpriteMaskTop = SpriteHalfHeight;

// picanim: of a frame only the top-left FrameUsedWidth x FrameUsedHeight is drawn.
inline constexpr int FrameUsedWidth = 160;
inline constexpr int FrameUsedHeight = 120;

}  // namespace pictures
