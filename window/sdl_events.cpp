// The event pump through SDL2: the pointer's moves and presses handed to the window, a close
// request or a signal ending the program, and a change of the window's size reported.
#include "window/sdl_services.hpp"

namespace {

// Mouse buttons as the window's handlers know them; side buttons follow the middle one.
int ButtonBit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return LeftButton;
        case SDL_BUTTON_RIGHT:
            return RightButton;
        case SDL_BUTTON_MIDDLE:
            return MiddleButton;
        case SDL_BUTTON_X1:
            return 8;
        case SDL_BUTTON_X2:
            return 16;
        default:
            return 0;
    }
}

int ButtonsHeld(Uint32 state) {
    int held = 0;
    for (int button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_X2; ++button) {
        if (state & SDL_BUTTON(button)) held |= ButtonBit(button);
    }
    return held;
}

// The modifier keys: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState() {
    const SDL_Keymod mod = SDL_GetModState();
    return (mod & KMOD_SHIFT ? 1 : 0) | (mod & KMOD_CTRL ? 2 : 0) | (mod & KMOD_ALT ? 4 : 0);
}

}  // namespace

void SdlServices::PumpEvents(EventSink& window) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:  // a close request, SIGINT or SIGTERM
                EndProgram();
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) EndProgram();
                break;
            case SDL_MOUSEMOTION:
                window.MouseMove(ButtonsHeld(event.motion.state), ShiftState(),
                                 static_cast<float>(event.motion.x),
                                 static_cast<float>(event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                window.MouseDown(ButtonBit(event.button.button), ShiftState(),
                                 static_cast<float>(event.button.x),
                                 static_cast<float>(event.button.y));
                break;
            default:
                break;
        }
    }
    // Compared on every pump, so that a change seen while a message box was open still counts.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != reported_width_ || height != reported_height_) {
        reported_width_ = width;
        reported_height_ = height;
        window.Resized(width, height);
    }
}
