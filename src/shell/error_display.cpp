#include "error_display.h"

#include <QFile>
#include <QMessageBox>

#include "application_title.h"
#include "conversion_error.h"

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
    CurrentDisplay()(parent, QFile::decodeName(QByteArray::fromStdString(shown)));
}

}  // namespace zorvane
