// What the window needs of X11 itself, beside SDL.
#pragma once

#include <SDL.h>

#include <functional>

// Asks for full screen through the window's state before it is first shown, as a window
// manager reads that state when it maps the window. SDL's own full-screen flag asks again once
// the window is shown and then waits 0.1 s for the window to move twice, which it never does
// where the window already covers the display or no window manager runs. Returns false where
// the window is not an X11 one (Wayland), and SDL's flag must do it.
bool AskForFullScreenBeforeShown(SDL_Window* window);

// Makes the end of the program through Xlib, a lost connection to the X server or an error the
// server reports (BadWindow where another program destroyed the window), a report of the
// program's own form on standard error and exit status 1, instead of Xlib's text. SDL keeps its
// own handlers for the few calls whose errors it expects. before_end runs first (it must make no
// Xlib call: the connection may be gone); an error it raises is reported, and the end goes on.
void ReportX11FailuresAsTheProgram(std::function<void()> before_end);
