// Where Convert writes: beside the quotes, or into the output folder the
// user chose for the folder worked on, as the output files view's tooltip
// says; and what the user sees when that folder cannot take the files.
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window.h"
#include "results_view.h"
#include "shell_fixtures.h"
#include "window_controls.h"

using namespace std::chrono_literals;
using zorvane::TForm1;
using zorvane::testing::Bytes;
using zorvane::testing::Control;
using zorvane::testing::Convert;
using zorvane::testing::CrLfLines;
using zorvane::testing::ErrorRecorder;
using zorvane::testing::FolderDialogAnswer;
using zorvane::testing::MemoLines;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::OutputTooltip;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ScratchSettings;
using zorvane::testing::ShowFiles;

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chooses `folder` with the Output folder command, as a user would in its
// dialog; returns the dialog's record.
void ChooseOutputFolder(TForm1& window, const QString& folder, QStringList* startedAt = nullptr) {
    FolderDialogAnswer answer(Bytes(folder));
    Control<QAction>(window, "OutputFolder1")->trigger();
    QCOMPARE(answer.captions, QStringList{"Folder for the output files"});
    QCOMPARE(answer.parents, QList<QWidget*>{&window});
    if (startedAt != nullptr) {
        *startedAt = answer.startedAt;
    }
}

}  // namespace

class OutputFolderTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> window_;

    TForm1& OpenWindow() { return zorvane::testing::OpenWindow(window_, 0ms); }

private slots:
    void cleanup() { window_.reset(); }

    void theOutputMenuFollowsFolder() {
        ScratchSettings settings;
        QuoteFolder folder;
        TForm1& window = OpenWindow();
        auto* output = Control<QMenu>(window, "Output1");
        QCOMPARE(output->title(), QString("Output"));
        const QList<QAction*> commands = output->actions();
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(0)->text(), QString::fromUtf8("Output folder\xe2\x80\xa6"));
        QCOMPARE(commands.at(1)->text(), QString("Beside the quotes"));
        // Beside the quotes is where a folder's files go until the user
        // chooses otherwise.
        QVERIFY(!commands.at(1)->isEnabled());
        QCOMPARE(OutputTooltip(window), QString("Beside the quotes"));
    }

    // The results view reads the file written, wherever it was written.
    void convertWritesIntoTheChosenFolderAndBesideTheQuotesAgain() {
        ScratchSettings settings;
        QuoteFolder folder;
        folder.write("acme.aqh", OneDayQuotes());
        QTemporaryDir outputs;
        TForm1& window = OpenWindow();
        ErrorRecorder errors;

        QStringList startedAt;
        ChooseOutputFolder(window, outputs.path() + "/./", &startedAt);
        QCOMPARE(startedAt, QStringList{QDir::currentPath()});
        QCOMPARE(OutputTooltip(window), "Output folder: " + outputs.path());
        QVERIFY(Control<QAction>(window, "BesideTheQuotes1")->isEnabled());
        ShowFiles(window);
        Convert(window);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        const QByteArray converted = CrLfLines({"ACME,D,20010315,12.50,13.00,12.10,12.80,10500"});
        QCOMPARE(ReadFile(outputs.filePath("ACME.txt")), converted);
        QCOMPARE(QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"ACME.txt"});
        QCOMPARE(folder.names(), QStringList{"acme.aqh"});
        QCOMPARE(MemoLines(window, "Memo4"), QStringList{"ACME.txt"});
        QCOMPARE(Control<zorvane::ResultsView>(window, "Memo2")->lineCount(), 1);

        // The dialog starts where the files go now.
        ChooseOutputFolder(window, outputs.path(), &startedAt);
        QCOMPARE(startedAt, QStringList{outputs.path()});

        Control<QAction>(window, "BesideTheQuotes1")->trigger();
        QCOMPARE(OutputTooltip(window), QString("Beside the quotes"));
        QVERIFY(!Control<QAction>(window, "BesideTheQuotes1")->isEnabled());
        Convert(window);
        QCOMPARE(folder.read("ACME.txt"), converted);
    }

    // Choosing the folder itself is choosing beside the quotes, and says so.
    void theFolderItselfIsBesideTheQuotes() {
        ScratchSettings settings;
        QuoteFolder folder;
        TForm1& window = OpenWindow();
        ChooseOutputFolder(window, folder.path());
        QCOMPARE(OutputTooltip(window), QString("Beside the quotes"));
    }

    // Each folder writes where the user chose for it; another folder writes
    // beside its quotes until the user chooses for it too.
    void eachFolderHasItsOwnOutputFolder() {
        ScratchSettings settings;
        QuoteFolder first;
        QTemporaryDir second;
        QTemporaryDir outputs;
        TForm1& window = OpenWindow();
        ChooseOutputFolder(window, outputs.path());

        window.openFolder(Bytes(second.path()));
        QCOMPARE(OutputTooltip(window), QString("Beside the quotes"));
        window.openFolder(Bytes(first.path()));
        QCOMPARE(OutputTooltip(window), "Output folder: " + outputs.path());

        // And the next window on the folder, as the program started again.
        window_.reset();
        TForm1& again = OpenWindow();
        QCOMPARE(OutputTooltip(again), "Output folder: " + outputs.path());
    }

    void anOutputFolderThatCannotTakeTheFilesIsNamed_data() {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("removed since it was chosen") << true << "File not found";
        QTest::newRow("not writable") << false << "File access denied";
    }

    void anOutputFolderThatCannotTakeTheFilesIsNamed() {
        QFETCH(bool, removed);
        QFETCH(QString, problem);
        if (!removed && ::geteuid() == 0) {
            QSKIP("root writes into every folder");
        }
        ScratchSettings settings;
        QuoteFolder folder;
        folder.write("acme.aqh", OneDayQuotes());
        auto outputs = std::make_unique<QTemporaryDir>();
        const QString path = outputs->path();
        TForm1& window = OpenWindow();
        ErrorRecorder errors;
        ChooseOutputFolder(window, path);
        if (removed) {
            outputs.reset();
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto unlock = qScopeGuard([&] {
            if (outputs) {
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        });

        ShowFiles(window);
        Convert(window);
        QCOMPARE(errors.messages, QStringList{path + ": " + problem + "."});
        QCOMPARE(folder.names(), QStringList{"acme.aqh"});
        QVERIFY(MemoLines(window, "Memo4").isEmpty());
        // The tooltip still says where the files were to go.
        QCOMPARE(OutputTooltip(window), "Output folder: " + path);
    }

    // A run writes where the tooltip said when it began.
    void theOutputFolderRestsDuringARun() {
        ScratchSettings settings;
        QuoteFolder folder;
        folder.write("a.aqh", OneDayQuotes());
        folder.write("b.aqh", OneDayQuotes());
        constexpr auto kPause = 300ms;
        std::unique_ptr<TForm1> owner;
        TForm1& window = zorvane::testing::OpenWindow(owner, kPause);
        ShowFiles(window);
        std::optional<bool> outputEnabled;
        QTimer::singleShot(kPause / 3, &window, [&] {
            outputEnabled = Control<QMenu>(window, "Output1")->menuAction()->isEnabled();
        });
        Convert(window);
        QCOMPARE(outputEnabled, std::optional<bool>(false));
        QVERIFY(Control<QMenu>(window, "Output1")->menuAction()->isEnabled());
    }
};

QTEST_MAIN(OutputFolderTest)
#include "output_folder_test.moc"
