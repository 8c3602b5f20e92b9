// The one place errors reach the user: the message box itself, and the
// message as shown.
#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "error_display.h"
#include "io_error.h"
#include "shell_fixtures.h"

using zorvane::testing::ErrorRecorder;

// The first test looks at the real message box. The others put an ErrorRecorder in its place and
// let ReportErrors run a callable that throws, then compare the texts recorded.
class ErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void showsAModalErrorBoxCaptionedWithTheProgramName() {
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        bool inspected = false;
        // ShowIoError does not return until the box is closed, so the check is queued beforehand
        // and runs in the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            inspected = true;
            QCOMPARE(box->windowTitle(), QString("Zorvane"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->text(), QString("File not found."));
            // Below the message as the program words it, where to look.
            QCOMPARE(box->informativeText(), QString("B.AQH in /home/u/quotes"));
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            // Pressing OK is what lets ShowIoError return.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        zorvane::ShowIoError(&parent, zorvane::IoError("File not found", "B.AQH"),
                             "/home/u/quotes");
        // Without this, a box that never came up would pass unnoticed, as the checks above run
        // only in the callback.
        QVERIFY(inspected);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A period is added after a letter, but not after a period or a double quote, and an empty
    // message stays empty. The encoded path ends in the letter a, so it gets one too.
    void messagesAreShownAsUsersKnowThem_data() {
        QTest::addColumn<QByteArray>("raised");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a letter") << QByteArray("Disk full") << QString("Disk full.");
        QTest::newRow("ends in a period") << QByteArray("Done.") << QString("Done.");
        QTest::newRow("ends in a double quote")
            << QByteArray("no \".aqh\" files in \"/q\"") << QString("no \".aqh\" files in \"/q\"");
        QTest::newRow("path in the file system's encoding")
            << QByteArray("In \"/home/\xc3\xa9l\xc3\xa9na")
            << QString::fromUtf8("In \"/home/\xc3\xa9l\xc3\xa9na.");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void messagesAreShownAsUsersKnowThem() {
        QFETCH(QByteArray, raised);
        QFETCH(QString, shown);
        ErrorRecorder errors;
        // The message is passed on as bytes, so the row with the two-byte letters tests their
        // decoding as well.
        zorvane::ReportErrors(nullptr, [&] { throw zorvane::IoError(raised.toStdString()); });
        QCOMPARE(errors.messages, QStringList{shown});
    }

    // No library's words reach the user, whatever a command lets escape.
    void foreignExceptionsAreShownInTheProgramsOwnWords() {
        // An error code decides the words where there is one: ENOENT gives the program's own
        // sentence, while EAGAIN, 11 on Linux, is shown by its number. The text given to the
        // exception is dropped. The thrown int is no std::exception, so it takes a catch of
        // everything.
        ErrorRecorder errors;
        zorvane::ReportErrors(nullptr, [] {
            throw std::filesystem::filesystem_error(
                "cannot get current path", std::error_code(ENOENT, std::generic_category()));
        });
        zorvane::ReportErrors(nullptr, [] { throw std::bad_alloc(); });
        zorvane::ReportErrors(
            nullptr, [] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); });
        zorvane::ReportErrors(nullptr, [] { throw std::out_of_range("vector::_M_range_check"); });
        zorvane::ReportErrors(nullptr, [] { throw 42; });
        QCOMPARE(errors.messages, (QStringList{"File not found.", "Out of memory.", "I/O error 11.",
                                               "Unexpected error.", "Unexpected error."}));
    }

    // The full path is put before the words, while the bare name B.AQH is left out of them.
    void folderErrorsNameTheFolderAndFileErrorsKeepTheirWords() {
        ErrorRecorder errors;
        zorvane::ReportErrors(
            nullptr, [] { throw zorvane::IoError("File access denied", "/home/u/locked"); });
        zorvane::ReportErrors(nullptr,
                              [] { throw zorvane::IoError("File access denied", "B.AQH"); });
        QCOMPARE(errors.messages,
                 (QStringList{"/home/u/locked: File access denied.", "File access denied."}));
    }

    // Each control character becomes one question mark. The escape is written in octal because
    // that form ends after three digits; in hexadecimal the c after it would be read as part of
    // the number.
    void controlCharactersInAMessageAreShownVisibly() {
        ErrorRecorder errors;
        zorvane::ReportErrors(nullptr, [] {
            throw zorvane::IoError("In Zorvane`s directory \"/q/a\nb\033c\" there are none");
        });
        QCOMPARE(errors.messages,
                 QStringList{"In Zorvane`s directory \"/q/a?b?c\" there are none."});
    }
};

QTEST_MAIN(ErrorDisplayTest)
#include "error_display_test.moc"
