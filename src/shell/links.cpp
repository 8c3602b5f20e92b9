#include "links.h"

#include <QDesktopServices>

#include "replaceable.h"

namespace zorvane {

namespace {

Replaceable<LinkOpener>& Opener() {
    static Replaceable<LinkOpener> opener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    return opener;
}

}  // namespace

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

void OpenLink(const QUrl& url) {
    Opener()(url);
}

LinkOpener ReplaceLinkOpener(LinkOpener opener) {
    return Opener().replace(std::move(opener));
}

}  // namespace zorvane
