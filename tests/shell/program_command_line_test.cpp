// The real program started with a command line, as from a terminal, the
// desktop's menu or its "Open with": the folder it works on, a folder it
// cannot open, and the options that need no window.
#include <QProcess>
#include <QtTest>

#include "shell_fixtures.h"
#include "window_settings.h"

using zorvane::testing::Bytes;
using zorvane::testing::CrLfLines;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ScratchSettings;

namespace {

// A run that times out, crashes or never starts leaves exitCode at -1, a value no test expects, so
// its comparison with 0 or 2 fails. Blank lines of standard output are dropped from lines.
struct Outcome {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Runs the program in `workingFolder` (empty: the test's own), with HOME at
// `home` where one is given.
Outcome Run(const QStringList& arguments, bool withDisplay, const QString& workingFolder = {},
            const QString& home = {}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty()) {
        environment.insert("HOME", home);
    }
    if (!workingFolder.isEmpty()) {
        program.setWorkingDirectory(workingFolder);
    }
    // Removed from the inherited environment in both modes, so that the session the tests run in
    // cannot lend the program a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    // With a display, the program draws to Qt's offscreen platform and Qt loads its testability
    // library, looked up through LD_LIBRARY_PATH. Inserting that variable replaces an inherited
    // value instead of extending it.
    if (withDisplay) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_LOAD_TESTABILITY", "1");
        environment.insert("ZORVANE_DRIVE", "report-folder");
        environment.insert("LD_LIBRARY_PATH", ZORVANE_DRIVER_DIR);
    }
    program.setProcessEnvironment(environment);
    program.start(ZORVANE_PROGRAM, arguments);
    Outcome outcome;
    // False after 20 seconds or when the program could not start. The second wait lets the killed
    // process end before QProcess is destroyed, and the outcome goes back with its defaults.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        return outcome;
    }
    // QProcess has a meaningful exit code only after a normal exit, so a crash keeps the -1.
    if (program.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = program.exitCode();
    }
    // Output ending in a newline splits into a last empty string: "a\nb\n" gives "a", "b" and "".
    // Removing the empty ones lets tests list just the lines with text.
    outcome.lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n');
    outcome.lines.removeAll(QString());
    outcome.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

}  // namespace

// Qt Test runs each test slot once per row of its _data slot. Paths of temporary folders are not
// known when the rows are built, so rows carry placeholders that the test replaces before
// comparing.
class ProgramCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void worksOnTheFolderGiven_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("a folder") << "%1"
                                  << QStringList{"folder: %1", "output: Beside the quotes",
                                                 "entry: ACME.AQH"};
        // Given a file, the program works on the folder that holds it, so the lines expected are
        // those of the row above.
        QTest::newRow("a quote file, as Open with gives it")
            << "%1/acme.aqh"
            << QStringList{"folder: %1", "output: Beside the quotes", "entry: ACME.AQH"};
        // The error comes first, yet the missing folder is still the one worked on and the exit
        // code is still 0. There is no entry line, as nothing can be listed.
        QTest::newRow("a folder that is not there")
            << "%1/gone"
            << QStringList{
                   "error: Zorvane`s directory \"%1/gone\" cannot be opened: File not "
                   "found.",
                   "folder: %1/gone", "output: Beside the quotes"};
    }

    void worksOnTheFolderGiven() {
        QFETCH(QString, argument);
        QFETCH(QStringList, seen);
        QuoteFolder folder;
        folder.write("acme.aqh", CrLfLines({"Date,Open,High,Low,Close", "2001-03-15,1,2,3,4"}));
        const QString path = folder.path();

        // Both replacements change the test's local copies in place; the expected lines are
        // resolved only after the run, which does not need them.
        const Outcome outcome = Run({argument.replace("%1", path)}, true);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines, seen.replaceInStrings("%1", path));
    }

    void answersWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--version") << QStringList{"--version"} << "zorvane 1.06";
        QTest::newRow("--help") << QStringList{"--help"}
                                << "Usage: zorvane [--last-folder] [FOLDER]";
        // The option counts wherever it stands, and the folder before it is not reported as an
        // error.
        QTest::newRow("--help after a folder")
            << QStringList{"quotes", "--help"} << "Usage: zorvane [--last-folder] [FOLDER]";
    }

    void answersWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Outcome outcome = Run(arguments, false);
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(!outcome.lines.isEmpty());
        // Only the first line is pinned, so the rest of the help text can change without breaking
        // this test.
        QCOMPARE(outcome.lines.front(), firstLine);
    }

    // Started from the desktop's menu (--last-folder, as its entry says),
    // the window goes back to the folder worked on last and writes where
    // the user chose for it; started in a terminal it works on the folder
    // it was started in. %1 is the last folder, %2 its output folder, %3
    // another folder, %4 the home folder.
    void startsWhereTheUserLeftOff_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("settings");  // "remembered", "gone", or the file's bytes
        QTest::addColumn<QStringList>("seen");
        const QStringList lastFolder = {"folder: %1", "output: Output folder: %2",
                                        "entry: LAST.AQH"};
        const QStringList home = {"folder: %4", "output: Beside the quotes", "entry: HOME.AQH"};
        QTest::newRow("from the menu")
            << QStringList{"--last-folder"} << "remembered" << lastFolder;
        // The history still holds %3, which exists, but the program goes to the home folder and
        // does not fall back to an older entry.
        QTest::newRow("from the menu, the last folder gone")
            << QStringList{"--last-folder"} << "gone" << home;
        QTest::newRow("from the menu, nothing remembered")
            << QStringList{"--last-folder"} << "" << home;
        QTest::newRow("from the menu, a settings file of junk")
            << QStringList{"--last-folder"} << "[folders\n\x01\xff size=-1\n=@ByteArray(" << home;
        // The output folder was chosen for %1 alone, so %3 writes beside its quotes.
        QTest::newRow("from the menu, a folder given wins")
            << QStringList{"--last-folder", "%3"} << "remembered"
            << QStringList{"folder: %3", "output: Beside the quotes", "entry: OTHER.AQH"};
        // No argument is needed to reach %3, because every row is started with it as the working
        // folder.
        QTest::newRow("from a terminal")
            << QStringList{} << "remembered"
            << QStringList{"folder: %3", "output: Beside the quotes", "entry: OTHER.AQH"};
    }

    void startsWhereTheUserLeftOff() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, settings);
        QFETCH(QStringList, seen);
        ScratchSettings scratch;
        QTemporaryDir home, other, output;
        // Held by pointer so that the "gone" row can delete the folder early; QTemporaryDir
        // removes its directory when destroyed.
        auto last = std::make_unique<QTemporaryDir>();
        // Copied while all four folders exist, since last may be null later. The order is that of
        // the placeholders: index 0 is %1, index 3 is %4.
        const QStringList paths = {last->path(), output.path(), other.path(), home.path()};
        // Each folder gets a file of a different name, so the entry line shows which one was
        // really listed.
        for (const auto& [folder, name] : {std::pair{last->path(), "last.aqh"},
                                           {other.path(), "other.aqh"},
                                           {home.path(), "home.aqh"}}) {
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(OneDayQuotes());
        }
        if (settings == "remembered" || settings == "gone") {
            // Only %3 is visited, yet the "remembered" row expects %1 to open. This relies on
            // setOutputFolder, called second, making its folder the latest.
            zorvane::UpdateFolderHistory([&](zorvane::FolderHistory& history) {
                history.visit(Bytes(other.path()));
                history.setOutputFolder(Bytes(last->path()), Bytes(output.path()));
            });
        } else if (!settings.isEmpty()) {
            // Opening a file for writing does not create its parent folders.
            QVERIFY(QDir().mkpath(QFileInfo(scratch.filePath()).path()));
            QFile file(scratch.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings.toLatin1());
        }
        // Deleted only after the history has been written, so the settings name a folder that no
        // longer exists.
        if (settings == "gone") {
            last.reset();
        }
        for (QString& argument : arguments) {
            argument.replace("%3", paths.at(2));
        }

        const Outcome outcome = Run(arguments, true, other.path(), home.path());
        QCOMPARE(outcome.exitCode, 0);
        for (QString& line : seen) {
            // For index 1, "output: Output folder: %2" receives the path of output.
            for (int index = 0; index < paths.size(); ++index) {
                line.replace('%' + QString::number(index + 1), paths.at(index));
            }
        }
        QCOMPARE(outcome.lines, seen);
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
        // Run with a display, so that a refusal comes from the arguments and not from the lack of
        // a screen.
        const Outcome outcome = Run(arguments, true);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.errors.contains(complaint), qPrintable(outcome.errors));
        // None of the folder, output or entry lines may appear when the arguments are refused.
        QVERIFY(outcome.lines.isEmpty());
    }
};

// The windows belong to the child process, so the test itself needs only a QCoreApplication and no
// display.
QTEST_GUILESS_MAIN(ProgramCommandLineTest)
#include "program_command_line_test.moc"
