// Tests 6 to 8: where the logo and the sprite land, the sprite's transparent background, and
// the frames that the animation loads and stretches.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "support/fake_services.hpp"
#include "support/picture_checks.hpp"

namespace {

constexpr Pixel Background = 0x804020;

struct PlaceCase {
    const char* Name;
    std::deque<double> Randoms;  // two operations, the second passes the deadline
    std::function<Pixel(int x, int y)> Expected;
};

// Window 400 x 200: y = r x 200 - 100 is drawn first, then x = r x 400 - 100.
const PlaceCase logoCases[] = {
    {"y 0.75 -> 50, x 0.25 -> 0",
     {0.75, 0.25, 0.75, 0.25},
     [](int x, int y) {
         return x < 200 && y >= 50 ? static_cast<Pixel>(x << 8 | (y - 50)) : Background;
     }},
    {"top-left corner at (-100, -100), partly outside",
     {0.0, 0.0, 0.0, 0.0},
     [](int x, int y) {
         return x < 100 && y < 100 ? static_cast<Pixel>((x + 100) << 8 | (y + 100)) : Background;
     }},
};

TEST(PictureTests, LogoLandsAtItsRandomPlaceAndCountsAlsoWhenClipped) {
    for (const PlaceCase& c : logoCases) {
        SCOPED_TRACE(c.Name);
        FakeServices fake;
        frmMain window(fake, 400, 200);
        window.picLogo = Pattern(pictures::LogoSize, pictures::LogoSize, 0);
        window.Image().Fill(Background);
        window.State = RunState::LogoBlit;
        fake.RandomScript = c.Randoms;
        fake.ClockNow = 10.0;
        fake.ClockStep = 1.0;
        float deadline = 10.0f;

        window.TestLogoBlit(deadline);

        EXPECT_EQ(window.OpCount[6], 1);
        EXPECT_EQ(WrongPixels(window.Image(), c.Expected), 0);
    }
}

// A sprite with three letter pixels in row 5: green, blue and a black outline pixel, white
// around them, and its mask white under exactly those three.
Picture TinySprite() {
    using namespace pictures;
    constexpr Pixel White = colours::White.ToPixel(), Black = colours::Black.ToPixel();
    Picture sprite(SpriteWidth, SpriteHeight, White);
    for (int y = SpriteMaskTop; y < SpriteHeight; ++y) {
        for (int x = 0; x < SpriteWidth; ++x) sprite.At(x, y) = Black;
    }
    sprite.At(5, 5) = 0x00FF00;
    sprite.At(6, 5) = 0x0000FF;
    sprite.At(7, 5) = Black;
    for (int x = 5; x <= 7; ++x) sprite.At(x, SpriteMaskTop + 5) = White;
    return sprite;
}

// Window 400 x 200: y = r x 200 - 40 is drawn first, then x = r x 400 - 100.
const PlaceCase spriteCases[] = {
    {"y 0.5 -> 60, x 0.5 -> 100: letters in their colours, background kept",
     {0.5, 0.5, 0.5, 0.5},
     [](int x, int y) {
         if (y == 65 && x == 105) return Pixel{0x00FF00};
         if (y == 65 && x == 106) return Pixel{0x0000FF};
         if (y == 65 && x == 107) return Pixel{0x000000};
         return Background;
     }},
    {"top edge at -40: wholly above the window, still counted",
     {0.0, 0.5, 0.0, 0.5},
     [](int, int) { return Background; }},
};

TEST(PictureTests, SpriteShowsItsLettersOverTheBackgroundAtItsRandomPlace) {
    for (const PlaceCase& c : spriteCases) {
        SCOPED_TRACE(c.Name);
        FakeServices fake;
        frmMain window(fake, 400, 200);
        window.picSprite = TinySprite();
        window.Image().Fill(Background);
        window.State = RunState::SpriteBlit;
        fake.RandomScript = c.Randoms;
        fake.ClockNow = 10.0;
        fake.ClockStep = 1.0;
        float deadline = 10.0f;

        window.TestSpriteBlit(deadline);

        EXPECT_EQ(window.OpCount[7], 1);
        EXPECT_EQ(WrongPixels(window.Image(), c.Expected), 0);
    }
}

std::string FrameName(int n) {
    std::string digits = std::to_string(n);
    return "anim" + std::string(3 - digits.size(), '0') + digits + ".bmp";
}

class Animation : public ::testing::Test {
protected:
    Animation() {
        fake_.ClockNow = 10.0;
        fake_.ClockStep = 1.0;
        window_.State = RunState::Animation;
    }
    // One slice that draws one frame and counts none.
    void Slice() {
        float deadline = static_cast<float>(fake_.ClockNow) - 1.0f;
        window_.TestAnimation(deadline);
    }
    FakeServices fake_;
    frmMain window_{fake_, 16, 12};
};

TEST_F(Animation, EachSliceLoadsItsFrameOnceFromTheProgramsDirectory) {
    for (int n = 1; n <= 20; ++n) {
        fake_.AddFile(
            "/opt/mirdova", FrameName(n),
            Picture(pictures::FrameUsedWidth, pictures::FrameUsedHeight, static_cast<Pixel>(n)));
    }
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        fake_.CurrentDirectory = n % 2 ? "/home/user" : "/tmp";
        Slice();
        ASSERT_EQ(fake_.Loads.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(fake_.Loads.back().Directory, "/opt/mirdova");
        EXPECT_EQ(fake_.Loads.back().Name, FrameName(n));
        EXPECT_EQ(window_.Image().At(15, 11), static_cast<Pixel>(n));  // the frame fills the window
    }
    EXPECT_EQ(fake_.Loads[0].Name, "anim001.bmp");
    EXPECT_EQ(fake_.Loads[9].Name, "anim010.bmp");
    EXPECT_EQ(fake_.Loads[19].Name, "anim020.bmp");
    EXPECT_EQ(fake_.CurrentDirectory, "/opt/mirdova");  // stays current after the test
    const std::int32_t animation = StateCode(RunState::Animation);
    EXPECT_EQ(window_.SliceCount[animation], 20);
    // The run goes on to the next test, or ends after the last.
    EXPECT_EQ(window_.State, static_cast<std::size_t>(animation) < frmMain::TestCount
                                 ? TestState(animation + 1)
                                 : RunState::RunFinished);
}

TEST_F(Animation, ShowsOnlyTheTopLeft160By120OfALargerFrame) {
    // Quadrants of the used 160 x 120 in four colours; white beyond it.
    Picture frame(320, 240, colours::White.ToPixel());
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            frame.At(x, y) =
                y < 60 ? (x < 80 ? 0x110000 : 0x002200) : (x < 80 ? 0x000033 : 0x444444);
        }
    }
    fake_.AddFile("/opt/mirdova", "anim001.bmp", frame);
    Slice();
    // Window 16 x 12 = the used part scaled by 1/10: window column c samples frame column
    // 10c + 5, so columns 0..7 and rows 0..5 fall in the first quadrant.
    const auto expected = [](int x, int y) -> Pixel {
        return y < 6 ? (x < 8 ? 0x110000 : 0x002200) : (x < 8 ? 0x000033 : 0x444444);
    };
    EXPECT_EQ(WrongPixels(window_.Image(), expected), 0);
}

TEST_F(Animation, AMissingFrameEndsTheRunAtItsSlice) {
    const Picture frame(pictures::FrameUsedWidth, pictures::FrameUsedHeight);
    for (int n = 1; n <= 9; ++n) fake_.AddFile("/opt/mirdova", FrameName(n), frame);
    for (int n = 1; n <= 9; ++n) Slice();
    const std::int32_t counted = window_.OpCount[8];

    try {
        Slice();
        FAIL() << "no error for the missing frame";
    } catch (const RunError& error) {
        EXPECT_NE(std::string(error.what()).find("anim010.bmp"), std::string::npos) << error.what();
    }
    EXPECT_EQ(window_.SliceCount[8], 9);
    EXPECT_EQ(window_.OpCount[8], counted);
    EXPECT_EQ(window_.State, RunState::Animation);
    EXPECT_TRUE(fake_.SettingWrites.empty());
}

}  // namespace
