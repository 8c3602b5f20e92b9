// Every text of both windows fits its control, in whatever fonts and at
// whatever scale the machine has: the ctest entries run this at the scales
// 1, 1.5 and 2, with the machine's fonts and with DejaVu Sans alone.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "about_box.h"
#include "main_window.h"
#include "shell_fixtures.h"
#include "window_controls.h"

using zorvane::TForm1;
using zorvane::TForm2;
using zorvane::testing::Click;
using zorvane::testing::Control;
using zorvane::testing::OneDayQuotes;
using zorvane::testing::QuoteFolder;
using zorvane::testing::ShowFiles;

namespace {

// What each kind of control needs to show its text whole: buttons and check
// boxes their size hint, labels (which size themselves) too, and a text view
// its text on one line inside the document's margins.
void VerifyTextsFit(const QWidget& window) {
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible()) {
            continue;
        }
        const QString name = control->objectName();
        const QString family = QFontInfo(control->font()).family();
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            // A button's size hint has a least width of its own; the text
            // needs its advance and the style's margins.
            const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + margins <=
                         button->width(),
                     qPrintable(name + " is too narrow for its text, in " + family));
        } else if (qobject_cast<const QCheckBox*>(control) != nullptr ||
                   (qobject_cast<const QLabel*>(control) != nullptr &&
                    !qobject_cast<const QLabel*>(control)->text().isEmpty())) {
            QVERIFY2(control->width() >= control->sizeHint().width(),
                     qPrintable(name + " is too narrow for its text, in " + family));
        }
        if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control)) {
            // As the view lays its lines out: a line that wraps is cut in
            // a view without scroll bars and hard to read in one with them.
            for (QTextBlock block = memo->document()->begin(); block.isValid();
                 block = block.next()) {
                QVERIFY2(block.layout() != nullptr && block.layout()->lineCount() <= 1,
                         qPrintable(name + " wraps \"" + block.text() + "\", in " + family));
            }
        }
    }
}

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowsTextsFit_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("1 file") << 1;
        QTest::newRow("100 files") << 100;
        QTest::newRow("1,000 files") << 1000;
        QTest::newRow("10,000 files") << 10000;
    }

    void theMainWindowsTextsFit() {
        QFETCH(int, files);
        QuoteFolder folder;
        for (int i = 0; i < files; ++i) {
            folder.write(QByteArray::number(i) + ".aqh", OneDayQuotes());
        }
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Click(window, "CheckBox1");
        ShowFiles(window);
        QCOMPARE(Control<QPlainTextEdit>(window, "Memo1")->toPlainText(),
                 QString::number(files) + " \".aqh\" files");
        VerifyTextsFit(window);
    }

    // Every command of the menu bar in sight in the compact layout, none
    // behind the bar's overflow button.
    void theMenuBarFitsTheCompactWindow() {
        QuoteFolder folder;
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto* bar = Control<QMenuBar>(window, "MainMenu1");
        for (QAction* command : bar->actions()) {
            QVERIFY2(bar->rect().contains(bar->actionGeometry(command)),
                     qPrintable(command->text() + " is out of sight, in " +
                                QFontInfo(bar->font()).family()));
        }
    }

    void theAboutBoxsTextsFit() {
        TForm2 box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        VerifyTextsFit(box);
    }

    // Where the layout fonts' metric twin can be had, it stands in for all
    // three of them, also when the machine's font configuration hides it.
    void theLayoutFontsShowAsTheirMetricTwin() {
        if (!QFile::exists("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")) {
            QSKIP("fonts-liberation2 is not installed");
        }
        TForm2 box;
        for (const char* name : {"Label1", "Label3", "Button1"}) {
            QCOMPARE(QFontInfo(Control<QWidget>(box, name)->font()).family(),
                     QString("Liberation Sans"));
        }
    }
};

QTEST_MAIN(TextFitTest)
#include "text_fit_test.moc"
