#include "error_display.h"

#include <QFile>
#include <QMessageBox>

#include "application_title.h"
#include "conversion_error.h"
#include "visible_name.h"

namespace zorvane {

namespace {

ErrorDisplay& CurrentDisplay() {
    static ErrorDisplay display = ShowErrorBox;
    return display;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, message, QMessageBox::Ok, parent);
    box.exec();
}

ErrorDisplay ReplaceErrorDisplay(ErrorDisplay display) {
    return std::exchange(CurrentDisplay(), std::move(display));
}

void ShowError(QWidget* parent, const std::string& message) {
    const std::string shown = WithClosingPeriod(message);
    CurrentDisplay()(parent, VisibleText(QFile::decodeName(QByteArray::fromStdString(shown))));
}

void ShowCurrentException(QWidget* parent) {
    ShowError(parent, CurrentExceptionAsConversionError().what());
}

}  // namespace zorvane
