// Tests 6 to 8: block copies of the logo, masked sprites, and animation frames stretched over
// the window.
#include <cstdint>
#include <string>

#include "app/frm_main.hpp"
#include "measure/slice_protocol.hpp"
#include "platform/services.hpp"

void frmMain::TestLogoBlit(float& Deadline) {
    RunSlice(
        6, 7, Deadline, [] {},
        [this] {
            const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight() - 100.0);
            const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth() - 100.0);
            BitBlt(DeviceContext(), x, y, 200, 200, ::DeviceContext(picLogo), 0, 0, SRCCOPY);
        });
}

void frmMain::TestSpriteBlit(float& Deadline) {
    // The mask first: OR whitens the letters' place, then AND gives them the image's colours
    // and leaves the screen as it was under the image's white background.
    RunSlice(
        7, 8, Deadline, [] {},
        [this] {
            const std::int32_t y = RoundToLong(DrawRandom() * SurfaceHeight() - 40.0);
            const std::int32_t x = RoundToLong(DrawRandom() * SurfaceWidth() - 100.0);
            BitBlt(DeviceContext(), x, y, 200, 40, ::DeviceContext(picSprite), 0, 40, SRCPAINT);
            BitBlt(DeviceContext(), x, y, 200, 40, ::DeviceContext(picSprite), 0, 0, SRCAND);
        });
}

void frmMain::TestAnimation(float& Deadline) {
    // Loading the frame is part of the slice's time. A missing frame raises a RunError here, at
    // the start of its slice.
    RunSlice(
        8, 99, Deadline,
        [this] {
            services.ChangeDirectory(services.AppDirectory());
            const std::string name = "anim" + FormatDigits(SliceCount[8] + 1, "000") + ".bmp";
            services.LoadPictureFile(name, picanim);
        },
        [this] {
            StretchPicture(picanim, 0, 0, SurfaceWidth(), SurfaceHeight(), 0, 0, 160, 120, SRCCOPY);
        });
}
