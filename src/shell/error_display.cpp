#include "error_display.h"

#include <QFile>
#include <QMessageBox>

#include "conversion_error.h"
#include "replaceable.h"
#include "visible_name.h"

namespace zorvane {

namespace {

Replaceable<void(QWidget*, const QString&)>& CurrentDisplay() {
    static Replaceable<void(QWidget*, const QString&)> display(ShowErrorBox);
    return display;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, message, QMessageBox::Ok, parent);
    box.exec();
}

ErrorDisplay ReplaceErrorDisplay(ErrorDisplay display) {
    return CurrentDisplay().replace(std::move(display));
}

void ShowError(QWidget* parent, const std::string& message) {
    const std::string shown = WithClosingPeriod(message);
    CurrentDisplay()(parent, VisibleText(QFile::decodeName(QByteArray::fromStdString(shown))));
}

void ShowConversionError(QWidget* parent, const ConversionError& error) {
    // A file's error keeps the words users know, the file being in sight in
    // the list; a folder's error says which folder, as entries never hold "/".
    const bool aboutFolder = error.entry().starts_with('/');
    ShowError(parent, aboutFolder ? error.entry() + ": " + error.what() : error.what());
}

void ShowCurrentException(QWidget* parent) {
    ShowConversionError(parent, CurrentExceptionAsConversionError());
}

}  // namespace zorvane
