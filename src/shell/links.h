// Where the maker can be reached, and how an address is opened: the logo
// of both windows and the About box's links lead here. Addresses go to
// whatever the desktop has for them, a browser or a mail program; nothing
// reports a failure, and with no handler a click does nothing.
#pragma once

#include <functional>

#include <QString>
#include <QUrl>

namespace zorvane {

extern const QString kHomepageAddress;
extern const QString kMailAddress;

QUrl HomepageUrl();
// A new e-mail to the maker, its subject filled in.
QUrl MailUrl();

using LinkOpener = std::function<void(const QUrl&)>;

void OpenLink(const QUrl& url);

// Installs another opener, so a test can see what would be opened without
// starting a browser, and returns the one it replaces.
LinkOpener ReplaceLinkOpener(LinkOpener opener);

}  // namespace zorvane
