#include "program_links.h"

namespace zorvane {

// Short enough for the About box, which shows both as they are written.
const QString kHomepageAddress = QStringLiteral("www.melbrix.example");
const QString kMailAddress = QStringLiteral("zv@melbrix.example");

// Written as people type it; the scheme is the one a browser would assume.
QUrl HomepageUrl() {
    return QUrl::fromUserInput(kHomepageAddress);
}

QUrl MailUrl() {
    return QUrl(QStringLiteral("mailto:") + kMailAddress +
                QStringLiteral("?subject=Zorvane-questions"));
}

}  // namespace zorvane
