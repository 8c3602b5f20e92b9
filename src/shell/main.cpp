#include <QApplication>

#include "application_title.h"
#include "main_window.h"
#include "temporary_cleanup.h"

int main(int argc, char* argv[]) {
    zorvane::RemoveTemporariesOnDeadlySignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(zorvane::kApplicationTitle);

    zorvane::TForm1 mainWindow;
    mainWindow.show();
    // Closing the main window ends the loop with 0; the Exit button with 1.
    return QApplication::exec();
}
