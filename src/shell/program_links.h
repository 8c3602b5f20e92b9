// Where the maker can be reached: the logo of both windows and the About
// box's links lead here.
#pragma once

#include <QString>
#include <QUrl>

namespace zorvane {

extern const QString kHomepageAddress;
extern const QString kMailAddress;

QUrl HomepageUrl();
// A new e-mail to the maker, its subject filled in.
QUrl MailUrl();

}  // namespace zorvane
