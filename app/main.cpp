// The program's start: the command line, the services, the window, and the report of an error
// that ends it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.hpp"
#include "app/frm_main.hpp"
#include "assets/pictures.hpp"
#include "base/error.hpp"
#include "system/program.hpp"
#include "text/text.hpp"
#include "window/sdl_services.hpp"

namespace {

// On standard error, and in a message box when the window exists; a finished run whose box was
// open is stored first.
int ReportError(SdlServices* services, const std::string& message) {
    if (services != nullptr) {
        try {
            services->RunBeforeEnd();
        } catch (const std::exception& error) {
            PrintReport(error.what());
        }
    }
    PrintReport(message);
    if (services != nullptr) {
        // A close request while the report is open still ends the program as failed.
        services->SetExitStatus(1);
        try {
            if (services->MessageBox(message, MB_OK) == BoxClosed::CloseRequested)
                services->EndProgram();
        } catch (const std::exception& error) {
            PrintReport(std::string("cannot show the error: ") + error.what());
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The options that only print something: no window, no display, SDL's video not started.
    const CommandLine line = ReadCommandLine(argc, argv);
    if (line.Kind != Command::Run) {
        winsize terminal{};
        const bool on_terminal =
            isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &terminal) == 0;
        return RunCommand(line, std::cout, std::cerr, on_terminal ? terminal.ws_row : 0);
    }

    std::unique_ptr<SdlServices> services;
    // Outside the try block: a message box shows the window's last presented image.
    std::unique_ptr<frmMain> window;
    try {
        UseKernelsFromEnvironment();
        UseClockFromEnvironment();
        services = std::make_unique<SdlServices>();
        services->SetIcon(IconPicture(32));
        window = std::make_unique<frmMain>(*services, services->Width(), services->Height());
        // The built-in pictures are made with the window object; the faces of the texts of the
        // menu, the results panel and the message box are opened now too, so that the menu
        // comes the designed 0.1 s after the window shows.
        LoadFaces({frmMain::PanelNumberTextSize, frmMain::PanelLeavesBehind.TextSize,
                   frmMain::HighScoreTextSize});
        window->Load();
    } catch (const std::exception& error) {
        return ReportError(services.get(), error.what());
    } catch (...) {
        return ReportError(services.get(), "an unknown error");
    }
}
