// Plays the user at the program's controls from inside the real process.
// Qt loads a library of this name into any application when the environment
// asks for it (QT_LOAD_TESTABILITY), so the program is started exactly as a
// user starts it. ZORVANE_DRIVE names what the user does:
//   exit, close                  click Exit / close the main window at once
//   ctrl-q                       press Ctrl+Q at once
//   exit-during-run, close-...   Show files, Convert, then the same during
//                                the pause after the first file
//   exit-during-file, close-...  the same while the first file converts,
//                                slowed down to a crawl
//   exit-during-listing, close-... Show files, then the same at once, while
//                                the folder is still being listed
//   convert-wide                 Show files, Show results, Convert; stays open
//   chart                        the same, then Enter on ACME.txt in the output
//                                files view; the main window is hidden, the
//                                mouse rests on the chart; stays open
//   about                        opens the About box; stays open
//   report-folder                prints the error shown at start, if any,
//                                the folder the list names, where Convert
//                                would write (the output files view's
//                                tooltip) and, without an error, what Show
//                                files lists; then closes
#include <cstdio>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kIntoThePause = 500;  // ms after Convert: the first file is written by then
constexpr int kIntoTheFile = 300;   // ms after Convert, with the first file far from done
constexpr int kPaceOfAFile = 200;   // ms of wait after each input buffer

QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Form1")) {
            return qobject_cast<QMainWindow*>(widget);
        }
    }
    qFatal("driver: no main window");
}

void Click(const char* control) {
    QWidget* widget = MainWindow()->findChild<QWidget*>(QLatin1String(control));
    if (widget == nullptr) {
        qFatal("driver: no control %s", control);
    }
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Clicks Show files and waits until it has ended: the window lists beside
// its event loop.
void ShowFiles() {
    QSignalSpy listed(MainWindow(), SIGNAL(listingFinished()));
    Click("Button3");
    if (listed.isEmpty() && !listed.wait(20000)) {
        qFatal("driver: the listing did not end");
    }
}

// After Convert, once the run has ended: the chart of ACME.txt, opened
// from the output files view, alone on the screen with the mouse on it.
void ChartAcme() {
    QSignalSpy ran(MainWindow(), SIGNAL(runFinished()));
    Click("Button1");
    if (!ran.wait(60000)) {
        qFatal("driver: the run did not end");
    }
    auto* outputs = MainWindow()->findChild<QPlainTextEdit*>(QStringLiteral("Memo4"));
    for (QTextBlock line = outputs->document()->begin(); line.isValid(); line = line.next()) {
        if (line.text() == QLatin1String("ACME.txt")) {
            outputs->setTextCursor(QTextCursor(line));
        }
    }
    QTest::keyClick(outputs, Qt::Key_Return);
    QWidget* chart = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith(QLatin1String("ACME.txt"))) {
            chart = widget;
        }
    }
    if (chart == nullptr) {
        qFatal("driver: no chart of ACME.txt");
    }
    MainWindow()->hide();
    chart->move(0, 0);
    QTimer::singleShot(1000, [chart] {
        QWidget* view = chart->findChild<QWidget*>(QStringLiteral("Chart"));
        QTest::mouseMove(view, QPoint(view->width() * 62 / 100, view->height() * 35 / 100));
    });
}

void Print(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void ReportFolder() {
    static bool errorShown = false;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Print("error: " + box->text());
        errorShown = true;
        box->close();
    }
    // Closing the window ends the program only from the main loop, not from
    // within the error box.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, ReportFolder);
        return;
    }
    const auto* list = MainWindow()->findChild<QListView*>(QStringLiteral("ListBox1"));
    Print("folder: " + list->toolTip());
    Print("output: " + MainWindow()->findChild<QWidget*>(QStringLiteral("Memo4"))->toolTip());
    if (!errorShown) {
        ShowFiles();
        const QAbstractItemModel* entries = list->model();
        for (int row = 0; row < entries->rowCount(); ++row) {
            Print("entry: " + entries->index(row, 0).data().toString());
        }
    }
    MainWindow()->close();
}

void Drive(const QByteArray& script) {
    if (script == "exit") {
        Click("Button2");
    } else if (script == "ctrl-q") {
        // Keys reach a shortcut only in the active window, as the user's do.
        MainWindow()->activateWindow();
        if (!QTest::qWaitForWindowActive(MainWindow())) {
            qFatal("driver: the main window never became active");
        }
        QTest::keyClick(MainWindow(), Qt::Key_Q, Qt::ControlModifier);
    } else if (script == "close") {
        MainWindow()->close();
    } else if (script == "exit-during-run" || script == "close-during-run") {
        ShowFiles();
        QTimer::singleShot(kIntoThePause, [script] {
            if (script == "exit-during-run") {
                Click("Button2");
            } else {
                MainWindow()->close();
            }
        });
        Click("Button1");
    } else if (script == "exit-during-file" || script == "close-during-file") {
        ShowFiles();
        QMetaObject::invokeMethod(MainWindow(), "setConversionPace", Q_ARG(int, kPaceOfAFile));
        QTimer::singleShot(kIntoTheFile, [script] {
            if (script == "exit-during-file") {
                Click("Button2");
            } else {
                MainWindow()->close();
            }
        });
        Click("Button1");
    } else if (script == "exit-during-listing" || script == "close-during-listing") {
        Click("Button3");
        // The listing's result reaches the window only through its event
        // loop, which has not run since the click.
        if (MainWindow()->findChild<QWidget*>(QStringLiteral("Button3"))->isEnabled()) {
            qFatal("driver: Show files did not list beside the event loop");
        }
        if (script == "exit-during-listing") {
            Click("Button2");
        } else {
            MainWindow()->close();
        }
    } else if (script == "convert-wide") {
        ShowFiles();
        Click("CheckBox1");
        Click("Button1");
    } else if (script == "chart") {
        ShowFiles();
        Click("CheckBox1");
        ChartAcme();
    } else if (script == "about") {
        MainWindow()->findChild<QAction*>(QStringLiteral("About1"))->trigger();
    } else if (script == "report-folder") {
        // After the program's own start-up work, which waits for the loop too.
        QTimer::singleShot(0, ReportFolder);
    } else {
        qFatal("driver: unknown script %s", script.constData());
    }
}

}  // namespace

extern "C" Q_DECL_EXPORT void qt_testability_init() {
    const QByteArray script = qgetenv("ZORVANE_DRIVE");
    // Once the main loop runs, the main window exists and is shown.
    QTimer::singleShot(0, qApp, [script] { Drive(script); });
}
