/*
 * Makes names fit for one line of a view by decoding the bytes first and then replacing characters
 * one for one, so the text keeps its length.
 */
#include "visible_name.h"

#include <QFile>

namespace zorvane {

QString VisibleText(QString text) {
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            c = QLatin1Char('?');
        }
    }
    return text;
}

QString VisibleFileName(const std::string& name) {
    return VisibleText(QFile::decodeName(QByteArray::fromStdString(name)));
}

}  // namespace zorvane
