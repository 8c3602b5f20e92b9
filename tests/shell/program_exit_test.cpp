// The real program, started as a process in a folder of quote files: how it
// ends, and what it leaves behind when it ends during a run.
#include <QProcess>
#include <QtTest>

#include "shell_fixtures.h"

using zorvane::testing::CrLfLines;
using zorvane::testing::QuoteFolder;

class ProgramExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitCodes_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("filesAfter");
        const QStringList untouched = {"a.aqh", "b.aqh"};
        // The pause after the first file is when the user acts.
        const QStringList firstOnly = {"A.txt", "a.aqh", "b.aqh"};
        QTest::newRow("Exit") << "exit" << 1 << untouched;
        QTest::newRow("close") << "close" << 0 << untouched;
        QTest::newRow("Exit during a run") << "exit-during-run" << 1 << firstOnly;
        QTest::newRow("close during a run") << "close-during-run" << 0 << firstOnly;
    }

    void exitCodes() {
        QFETCH(QString, drive);
        QFETCH(int, exitCode);
        QFETCH(QStringList, filesAfter);
        QuoteFolder folder;
        const QByteArray quotes =
            CrLfLines({"Date,Open,High,Low,Close,Volume", "2001-03-15,1,2,3,4,5"});
        folder.write("a.aqh", quotes);
        folder.write("b.aqh", quotes);

        QProcess program;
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
        QCOMPARE(program.exitCode(), exitCode);
        QCOMPARE(folder.names(), filesAfter);
    }
};

QTEST_GUILESS_MAIN(ProgramExitTest)
#include "program_exit_test.moc"
