// The real program, started as a process in a folder of quote files: how it
// ends, and what it leaves behind when it ends during a run.
#include <QProcess>
#include <QtTest>

#include "shell_fixtures.h"

using zorvane::testing::CrLfLines;
using zorvane::testing::QuoteFolder;

namespace {

const QByteArray kOldOutput = "from an earlier run\r\n";

// Starts the program in `folder`, driven as `drive` says (see
// testability_driver.cpp), and waits for its end.
void Run(const QuoteFolder& folder, const QString& drive, QProcess& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_LOAD_TESTABILITY", "1");
    environment.insert("ZORVANE_DRIVE", drive);
    environment.insert("LD_LIBRARY_PATH", ZORVANE_DRIVER_DIR);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(ZORVANE_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
}

}  // namespace

class ProgramExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitCodes_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::addColumn<QByteArray>("firstOutputAfter");
        const QStringList untouched = {"A.txt", "a.aqh", "b.aqh"};
        const QByteArray converted = CrLfLines({"A,D,20010315,1,2,3,4,5"});
        // The pause after the first file is when the user acts.
        QTest::newRow("Exit") << "exit" << 1 << untouched << kOldOutput;
        QTest::newRow("Ctrl+Q") << "ctrl-q" << 1 << untouched << kOldOutput;
        QTest::newRow("close") << "close" << 0 << untouched << kOldOutput;
        QTest::newRow("Exit during a run") << "exit-during-run" << 1 << untouched << converted;
        QTest::newRow("close during a run") << "close-during-run" << 0 << untouched << converted;
        // While the first file converts: it is abandoned, with nothing left
        // of it but its old output.
        QTest::newRow("Exit during a file") << "exit-during-file" << 1 << untouched << kOldOutput;
        QTest::newRow("close during a file") << "close-during-file" << 0 << untouched << kOldOutput;
    }

    void exitCodes() {
        QFETCH(QString, drive);
        QFETCH(int, exitCode);
        QFETCH(QStringList, filesAfter);
        QFETCH(QByteArray, firstOutputAfter);
        QuoteFolder folder;
        QByteArray quotes = CrLfLines({"Date,Open,High,Low,Close,Volume", "2001-03-15,1,2,3,4,5"});
        folder.write("b.aqh", quotes);
        if (drive.endsWith("-file")) {
            // Some dozen input buffers, each followed by a long wait.
            for (int i = 0; i < 100000; ++i) {
                quotes += "2001-03-16,1,2,3,4,5\r\n";
            }
        }
        folder.write("a.aqh", quotes);
        folder.write("A.txt", kOldOutput);

        QProcess program;
        Run(folder, drive, program);
        if (QTest::currentTestFailed()) {
            return;
        }

        QCOMPARE(program.exitCode(), exitCode);
        QCOMPARE(folder.names(), filesAfter);
        QCOMPARE(folder.read("A.txt"), firstOutputAfter);
    }

    // Show files on a large folder lists beside the window's event loop; the
    // program ends as the user asks, whatever the listing's thread is doing.
    void endingDuringAListing_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Exit") << "exit-during-listing" << 1;
        QTest::newRow("close") << "close-during-listing" << 0;
    }

    void endingDuringAListing() {
        QFETCH(QString, drive);
        QFETCH(int, exitCode);
        constexpr int kFiles = 50000;
        QuoteFolder folder;
        for (int i = 0; i < kFiles; ++i) {
            folder.write(QByteArray::number(i) + ".aqh", {});
        }

        QProcess program;
        Run(folder, drive, program);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(program.exitCode(), exitCode);
        QCOMPARE(folder.names().size(), kFiles);
    }
};

QTEST_GUILESS_MAIN(ProgramExitTest)
#include "program_exit_test.moc"
