#include <iostream>
#include <optional>

#include <QApplication>
#include <QTimer>

#include "command_line.h"
#include "error_display.h"
#include "main_window.h"
#include "temporary_cleanup.h"

namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "Usage: zorvane [--last-folder] [FOLDER]\n"
    "Open the Zorvane window on FOLDER (default: the current directory): Show files\n"
    "lists its .aqh quote files, Convert writes a TICKER.txt file beside each, or\n"
    "into the output folder chosen for FOLDER.\n"
    "A quote file given as FOLDER stands for the folder it lies in.\n"
    "\n"
    "  --last-folder  without FOLDER, open the folder worked on last (the home\n"
    "                 folder when there is none), as the desktop's menu does\n"
    "  --help         display this help and exit\n"
    "  --version      output version information and exit\n"
    "\n"
    "Exit status: 0 when the window is closed, 1 after its Exit button,\n"
    "2 for a command line it cannot read.\n";

// --help and --version need no display, so they are answered before Qt
// looks for one; anything else is read once Qt has taken its own options.
std::optional<int> AnswerWithoutWindow(const zorvane::CommandLine& line) {
    switch (line.action) {
        case zorvane::CommandLine::Action::ShowHelp:
            std::cout << kUsage;
            return 0;
        case zorvane::CommandLine::Action::ShowVersion:
            std::cout << "zorvane " << ZORVANE_VERSION << '\n';
            return 0;
        case zorvane::CommandLine::Action::Fail:
        case zorvane::CommandLine::Action::Run:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> status =
            AnswerWithoutWindow(zorvane::ReadCommandLine(argc, argv, {.lastFolder = true}))) {
        return *status;
    }
    zorvane::RemoveTemporariesOnDeadlySignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(zorvane::kApplicationTitle);
    // Lets the desktop match the window to its menu entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("example.melbrix.Zorvane"));
    const zorvane::CommandLine line = zorvane::ReadCommandLine(argc, argv, {.lastFolder = true});
    if (line.action == zorvane::CommandLine::Action::Fail) {
        std::cerr << "zorvane: " << line.error << '\n'
                  << "Try 'zorvane --help' for more information.\n";
        return kUsageError;
    }

    zorvane::TForm1 mainWindow;
    mainWindow.show();
    // From the main loop, where every other error is shown too. A folder
    // given wins over the last one.
    if (line.operand) {
        QTimer::singleShot(0, &mainWindow, [&] { mainWindow.openFolder(*line.operand); });
    } else if (line.lastFolder) {
        QTimer::singleShot(0, &mainWindow, [&] { mainWindow.openLastFolder(); });
    }
    // Closing the main window ends the loop with 0; the Exit button with 1.
    return QApplication::exec();
}
