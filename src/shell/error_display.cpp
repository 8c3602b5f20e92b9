/*
 * Takes errors from commands to a display function that can be exchanged. ShowCurrentException
 * makes an IoError of the exception being handled, ShowIoError splits it into message and detail,
 * and ShowError decodes both and passes them to the display in place, at first the modal box.
 */
#include "error_display.h"

#include <QFile>
#include <QMessageBox>

#include "io_error.h"
#include "replaceable.h"
#include "visible_name.h"

namespace zorvane {

namespace {

Replaceable<ErrorDisplay>& CurrentDisplay() {
    // Made at first use, so it does not depend on the order in which other statics are set up.
    static Replaceable<ErrorDisplay> display(ShowErrorBox);
    return display;
}

QString Shown(const std::string& text) {
    return VisibleText(QFile::decodeName(QByteArray::fromStdString(text)));
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

ErrorDisplay ReplaceErrorDisplay(ErrorDisplay display) {
    return CurrentDisplay().replace(std::move(display));
}

void ShowError(QWidget* parent, const std::string& message, const std::string& detail) {
    CurrentDisplay()(parent, Shown(WithClosingPeriod(message)), Shown(detail));
}

void ShowIoError(QWidget* parent, const IoError& error, const std::string& folder) {
    // A file's error keeps the words users know, and says below which file
    // in which folder; a folder's error says which folder, as entries never
    // hold "/".
    const bool aboutFolder = error.file().starts_with('/');
    if (aboutFolder) {
        ShowError(parent, error.file() + ": " + error.what());
    } else if (!error.file().empty() && !folder.empty()) {
        // For A.aqh in /data the detail reads "A.aqh in /data"; without a folder the message
        // stands alone.
        ShowError(parent, error.what(), error.file() + " in " + folder);
    } else {
        ShowError(parent, error.what());
    }
}

void ShowCurrentException(QWidget* parent) {
    ShowIoError(parent, CurrentExceptionAsIoError());
}

}  // namespace zorvane
