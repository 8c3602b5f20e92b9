/*
 * Loads the font files into the application and registers the family they bring as the substitute
 * for the names the layouts ask for.
 */
#include "layout_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace zorvane {

namespace {

// Where Debian's fonts-liberation2 puts them; the bold face is for the About
// box's credits.
constexpr const char* kLiberationSansFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
};

QString LoadMetricTwin() {
    QString family;
    for (const char* file : kLiberationSansFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that cannot be loaded has id -1 and no families, so `family` keeps what an
        // earlier file gave, or stays empty.
        if (!families.isEmpty()) {
            family = families.front();
        }
    }
    return family;
}

}  // namespace

void UseLayoutFonts() {
    // The initialiser of a static runs once, so later calls neither load nor register again.
    static const bool done = [] {
        const QString twin = LoadMetricTwin();
        if (!twin.isEmpty()) {
            for (const char* layoutFont : {"MS Sans Serif", "Tahoma", "Arial"}) {
                QFont::insertSubstitution(QString::fromLatin1(layoutFont), twin);
            }
        }
        return true;
    }();
    (void)done;
}

}  // namespace zorvane
