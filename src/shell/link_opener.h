// Addresses go to whatever the desktop has for them, a browser or a mail
// program. Nothing reports a failure: with no handler the click does nothing.
#pragma once

#include <functional>

#include <QUrl>

namespace zorvane {

using LinkOpener = std::function<void(const QUrl&)>;

void OpenLink(const QUrl& url);

// Installs another opener, so a test can see what would be opened without
// starting a browser, and returns the one it replaces.
LinkOpener ReplaceLinkOpener(LinkOpener opener);

}  // namespace zorvane
