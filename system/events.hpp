// What the window tells the program (its events) and how a message box ends.
#pragma once

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr const char* MessageBoxTitle = "mirdova";

// How a message box was closed: by the user (OK, Return, Enter, Space, Escape), or by a request
// to close the window (the window manager's, SIGTERM, SIGINT, SIGHUP), after which the caller
// ends the program as EXIT does, having finished what the box was part of.
enum class BoxClosed { Dismissed, CloseRequested };

// Mouse buttons as the handlers receive them.
constexpr int LeftButton = 1;
constexpr int RightButton = 2;
constexpr int MiddleButton = 4;

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void MouseMove(int Button, int Shift, float X, float Y) = 0;
    virtual void MouseDown(int Button, int Shift, float X, float Y) = 0;
    // The window's size changed; the back image takes the new size.
    virtual void Resized(int width, int height) = 0;
};
