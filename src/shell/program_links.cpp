#include "program_links.h"

namespace zorvane {

const QString kHomepageAddress = QStringLiteral("http://www.melbrix.example/zorvane");
const QString kMailAddress = QStringLiteral("zorvane@melbrix.example");

QUrl HomepageUrl() {
    return QUrl(kHomepageAddress);
}

QUrl MailUrl() {
    return QUrl(QStringLiteral("mailto:") + kMailAddress +
                QStringLiteral("?subject=Zorvane-questions"));
}

}  // namespace zorvane
