// Kept apart: Xlib's headers define macros (None, Bool, Status) that would reach other code.
#include "window/x11_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "base/error.hpp"

namespace {

std::string DisplayName(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    return name != nullptr ? name : "";
}

// What must be done before the program ends, set once at the start.
std::function<void()>& BeforeEnd() {
    static std::function<void()> work;
    return work;
}

void RunBeforeEnd() {
    if (!BeforeEnd()) return;
    try {
        BeforeEnd()();
    } catch (const std::exception& error) {
        PrintReport(error.what());
    }
}

// Xlib ends the program when this returns: it never does.
[[noreturn]] int ReportLostDisplay(Display* display) {
    RunBeforeEnd();
    PrintReport("lost the connection to the display \"" + DisplayName(display) +
                "\" (the X server ended or closed the program's connection)");
    std::_Exit(1);
}

[[noreturn]] int ReportXError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    RunBeforeEnd();
    PrintReport("the X server of the display \"" + DisplayName(display) +
                "\" refused a request of the program: " + text + " (request " +
                std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
                ", resource 0x" +
                [&] {
                    char id[24];
                    std::snprintf(id, sizeof id, "%lx", error->resourceid);
                    return std::string(id);
                }() +
                "); another program may have destroyed the window");
    std::_Exit(1);
}

}  // namespace

void ReportX11FailuresAsTheProgram(std::function<void()> before_end) {
    BeforeEnd() = std::move(before_end);
    XSetIOErrorHandler(ReportLostDisplay);
    XSetErrorHandler(ReportXError);
}

bool AskForFullScreenBeforeShown(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Added to the states SDL has set there (skip taskbar, skip pager).
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&fullscreen), 1);
    XFlush(display);
    return true;
}
