// The message box on the screen: drawn over a copy of the last presented image, and the wait
// for its dismissal, during which the window's events go to the box alone.
#include <cstring>

#include "text/text.hpp"
#include "window/message_box_layout.hpp"
#include "window/sdl_services.hpp"

namespace {

// The overlap of the image copied into the top-left of the target, black elsewhere.
void CopyImage(const Picture& from, Picture& to) {
    const int width = std::min(from.Width(), to.Width());
    const int height = std::min(from.Height(), to.Height());
    if (width != to.Width() || height != to.Height()) to.Fill(colours::Black.ToPixel());
    for (int y = 0; y < height; ++y) std::memcpy(to.Row(y), from.Row(y), width * sizeof(Pixel));
}

}  // namespace

// ---- The wait -------------------------------------------------------------------------------

// The box is drawn over a copy of the last presented image; while it is open, events go to it
// alone and the program waits for them without spinning.
BoxClosed SdlServices::MessageBox(std::string_view text, unsigned style) {
    // SIGQUIT closes a box that holds the armed work as SIGTERM does, so that the work is done
    // before the program ends by SIGQUIT.
    struct QuitAtBox {
        SdlServices& Platform;
        bool Caught;
        ~QuitAtBox() {
            if (Caught) Platform.ReleaseQuitAtBox();
        }
    } quit_at_box{*this, BeforeEndArmed()};
    if (quit_at_box.Caught) CatchQuitAtBox();

    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) ShowSurface();
    const bool icon = (style & MB_ICONINFORMATION) != 0;

    const BoxTextMetrics metrics = BoxTextIn(text);
    Surface overlay(Width(), Height());
    BoxLayout layout;
    const auto redraw = [&] {
        overlay.Resize(Width(), Height());
        if (last_back_ != nullptr) {
            CopyImage(*last_back_, overlay.Image());
        } else {
            overlay.Image().Fill(colours::Black.ToPixel());
        }
        layout = LayOutBox(text, icon, overlay.Image().Width(), overlay.Image().Height(), metrics);
        DrawMessageBox(overlay, layout, icon);
        ShowImage(overlay.Image());
    };
    redraw();

    bool pressed_on_button = false;  // a left press began on OK; its release there closes
    for (bool open = true; open;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(10);  // an error of the event queue; no busy loop
            continue;
        }
        switch (event.type) {
            case SDL_QUIT:  // a close request, SIGINT, SIGTERM or SIGHUP: the caller ends
                return BoxClosed::CloseRequested;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) return BoxClosed::CloseRequested;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    redraw();
                }
                break;
            case SDL_KEYDOWN:
                switch (event.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                    case SDLK_SPACE:
                    case SDLK_ESCAPE:
                        open = false;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pressed_on_button = layout.Button.Contains(event.button.x, event.button.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    open = !(pressed_on_button &&
                             layout.Button.Contains(event.button.x, event.button.y));
                    pressed_on_button = false;
                }
                break;
            default:
                break;
        }
    }
    ShowLastImage();
    return BoxClosed::Dismissed;
}
