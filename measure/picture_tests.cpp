// Tests 6 to 8: block copies of the logo, masked sprites, and animation frames stretched over
// the window.
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "measure/slice_protocol.hpp"
#include "system/numbers.hpp"
#include "system/services.hpp"

using namespace pictures;

void frmMain::TestLogoBlit(float& Deadline) {
    // The logo's top-left corner lies up to half its size beyond the window's top and left.
    RunSlice(Deadline, [this] {
        const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight(*this) - LogoSize / 2);
        const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth(*this) - LogoSize / 2);
        BitBlt(DeviceContext(*this), x, y, LogoSize, LogoSize, DeviceContext(picLogo), 0, 0,
               SRCCOPY);
    });
}

void frmMain::TestSpriteBlit(float& Deadline) {
    // The sprite's top edge lies up to its whole height above the window, its left edge up to
    // half its width left of it. The mask first: OR whitens the letters' place, then AND gives
    // them the image's colours and leaves the screen as it was under the image's white
    // background.
    RunSlice(Deadline, [this] {
        const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight(*this) - SpriteHalfHeight);
        const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth(*this) - SpriteWidth / 2);
        BitBlt(DeviceContext(*this), x, y, SpriteWidth, SpriteHalfHeight, DeviceContext(picSprite),
               0, SpriteMaskTop, SRCPAINT);
        BitBlt(DeviceContext(*this), x, y, SpriteWidth, SpriteHalfHeight, DeviceContext(picSprite),
               0, SpriteImageTop, SRCAND);
    });
}

void frmMain::TestAnimation(float& Deadline) {
    RunSlice(Deadline, [this] {
        StretchPicture(picanim, 0, 0, SurfaceWidth(*this), SurfaceHeight(*this), 0, 0,
                       FrameUsedWidth, FrameUsedHeight, SRCCOPY);
    });
}

// Loading the frame is part of the slice's time. A missing frame raises a RunError here, at the
// start of its slice.
void frmMain::LoadFrameOfSlice() {
    Platform.ChangeDirectory(Platform.AppDirectory());
    const std::string name =
        "anim" + FormatDigits(SliceCount[StateCode(State)] + 1, "000") + ".bmp";
    Platform.LoadPictureFile(name, picanim);
}
