// Every error a command raises reaches the user here, and only here: Qt
// lets no exception pass through its event loop, so each handler runs its
// work through ReportErrors.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <QString>

class QWidget;

namespace zorvane {

class IoError;

// The program's name to the desktop, and the caption of every error box.
inline const QString kApplicationTitle = QStringLiteral("Zorvane");

// Shows the message, already in its final form, with the window that
// raised it as parent, and below it, where there is one, the detail that
// says where to look (which file, in which folder). The program's display
// is a modal message box.
using ErrorDisplay =
    std::function<void(QWidget* parent, const QString& message, const QString& detail)>;

void ShowErrorBox(QWidget* parent, const QString& message, const QString& detail);

// Installs another display, such as a recorder in a test that must not
// block on a modal box, and returns the one it replaces.
ErrorDisplay ReplaceErrorDisplay(ErrorDisplay display);

// The message as users see it (a closing period where the text lacks one),
// decoded for display; paths in it and in the detail are in the file
// system's encoding.
void ShowError(QWidget* parent, const std::string& message, const std::string& detail = {});

// Shows an error the way every command shows its own: a file's error in
// the words users know, with the file and `folder` (where the command
// worked) as its detail; a folder's error with the folder named.
void ShowIoError(QWidget* parent, const IoError& error, const std::string& folder = {});

// Shows the exception being handled in the program's own words; the text
// of a foreign exception never reaches the user. To be called in a catch.
void ShowCurrentException(QWidget* parent);

template <typename Command>
void ReportErrors(QWidget* parent, Command&& command) {
    try {
        std::forward<Command>(command)();
    } catch (...) {
        ShowCurrentException(parent);
    }
}

}  // namespace zorvane
