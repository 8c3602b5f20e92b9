/*
 * Passes links to one shared function, the desktop's opener until another is installed.
 */
#include "link_opener.h"

#include <QDesktopServices>

namespace zorvane {

namespace {

LinkOpener& CurrentOpener() {
    static LinkOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

}  // namespace

void OpenLink(const QUrl& url) {
    CurrentOpener()(url);
}

// `opener` must not be empty, since OpenLink calls it unchecked.
LinkOpener ReplaceLinkOpener(LinkOpener opener) {
    return std::exchange(CurrentOpener(), std::move(opener));
}

}  // namespace zorvane
