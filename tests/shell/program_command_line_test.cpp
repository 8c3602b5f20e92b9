// The real program started with a command line, as from a terminal or the
// desktop's "Open with": the folder it works on, a folder it cannot open,
// and the options that need no window.
#include <QProcess>
#include <QtTest>

#include "shell_fixtures.h"

using zorvane::testing::CrLfLines;
using zorvane::testing::QuoteFolder;

namespace {

struct Outcome {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

Outcome Run(const QStringList& arguments, bool withDisplay) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    if (withDisplay) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_LOAD_TESTABILITY", "1");
        environment.insert("ZORVANE_DRIVE", "report-folder");
        environment.insert("LD_LIBRARY_PATH", ZORVANE_DRIVER_DIR);
    }
    program.setProcessEnvironment(environment);
    program.start(ZORVANE_PROGRAM, arguments);
    Outcome outcome;
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        return outcome;
    }
    if (program.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = program.exitCode();
    }
    outcome.lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n');
    outcome.lines.removeAll(QString());
    outcome.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

}  // namespace

class ProgramCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void worksOnTheFolderGiven_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("a folder") << "%1" << QStringList{"folder: %1", "entry: ACME.AQH"};
        QTest::newRow("a quote file, as Open with gives it")
            << "%1/acme.aqh" << QStringList{"folder: %1", "entry: ACME.AQH"};
        QTest::newRow("a folder that is not there")
            << "%1/gone"
            << QStringList{
                   "error: Zorvane`s directory \"%1/gone\" cannot be opened: File not "
                   "found.",
                   "folder: %1/gone"};
    }

    void worksOnTheFolderGiven() {
        QFETCH(QString, argument);
        QFETCH(QStringList, seen);
        QuoteFolder folder;
        folder.write("acme.aqh", CrLfLines({"Date,Open,High,Low,Close", "2001-03-15,1,2,3,4"}));
        const QString path = folder.path();

        const Outcome outcome = Run({argument.replace("%1", path)}, true);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines, seen.replaceInStrings("%1", path));
    }

    void answersWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--version") << QStringList{"--version"} << "zorvane 1.06";
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: zorvane [FOLDER]";
        QTest::newRow("--help after a folder")
            << QStringList{"quotes", "--help"} << "Usage: zorvane [FOLDER]";
    }

    void answersWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Outcome outcome = Run(arguments, false);
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!outcome.lines.isEmpty());
        QCOMPARE(outcome.lines.front(), firstLine);
    }

    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << "zorvane: unrecognized option '--bogus'";
        QTest::newRow("two folders") << QStringList{"a", "b"} << "zorvane: extra operand 'b'";
        // A terminal's escape sequence in an argument is never echoed raw.
        QTest::newRow("an escape sequence") << QStringList{QString::fromLatin1("--\x1b]0;pwned\a")}
                                            << "zorvane: unrecognized option '--?]0;pwned?'";
    }

    void refusesWhatItCannotRead() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const Outcome outcome = Run(arguments, true);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.errors.contains(complaint), qPrintable(outcome.errors));
        QVERIFY(outcome.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProgramCommandLineTest)
#include "program_command_line_test.moc"
