// The About box as the main window's menu opens it: modal, new every time
// and gone afterwards, closed by OK or its close box, with working links and
// every text whole in whatever fonts the machine has.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "about_box.h"
#include "main_window.h"
#include "shell_fixtures.h"
#include "window_frame.h"

using zorvane::TForm1;
using zorvane::TForm2;
using zorvane::testing::LinkRecorder;

namespace {

void ChooseAbout(const TForm1& window) {
    window.findChild<QMenuBar*>("MainMenu1")->actions().front()->trigger();
}

// Runs `whileShown` on the box once its modal loop runs, then returns; the
// callback must close the box, or the test would hang in it.
void WithAboutBox(const TForm1& window, const std::function<void(TForm2&)>& whileShown) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shown = true;
        whileShown(*box);
        if (box->isVisible()) {
            box->close();
            QFAIL("the box was left open");
        }
    });
    ChooseAbout(window);
    QVERIFY(shown);
}

int AboutBoxesAlive() {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        count += qobject_cast<TForm2*>(widget) != nullptr ? 1 : 0;
    }
    return count;
}

}  // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void opensFreshEachTimeAndIsGoneAfterwards() {
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSize firstSize;
        WithAboutBox(window, [&](TForm2& box) {
            QCOMPARE(box.windowTitle(), QString("About Zorvane"));
            QVERIFY(box.isModal());
            QCOMPARE(AboutBoxesAlive(), 1);
            const auto* heading = box.findChild<QLabel*>("Label8");
            QCOMPARE(heading->text(), QString("Homepage:"));
            const QString font = QFontInfo(heading->font()).family();
            const QString expectedFont = qEnvironmentVariable("ZORVANE_EXPECTED_FONT");
            if (!expectedFont.isEmpty()) {
                QCOMPARE(font, expectedFont);
            }
            // In Arial's metrics the texts fit as designed; a wider font may
            // widen the box, never narrow it.
            firstSize = zorvane::OuterSize(box);
            if (font == "Arial" || font == "Liberation Sans") {
                QCOMPARE(firstSize, QSize(307, 128));
            } else {
                QVERIFY(firstSize.width() >= 307 && firstSize.height() >= 128);
            }
            for (const QWidget* control : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QVERIFY2(box.rect().contains(control->geometry()),
                         qPrintable(control->objectName() + " is cut off"));
                if (const auto* label = qobject_cast<const QLabel*>(control)) {
                    QVERIFY2(label->width() >= label->sizeHint().width(),
                             qPrintable(label->objectName() + " is too narrow for its text"));
                }
            }
            // Changed here, so that a box kept for reuse would show it next time.
            box.resize(400, 200);
            QTest::mouseClick(box.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        QCOMPARE(AboutBoxesAlive(), 0);

        WithAboutBox(window, [&](TForm2& box) {
            QCOMPARE(zorvane::OuterSize(box), firstSize);
            QCOMPARE(AboutBoxesAlive(), 1);
            box.close();  // the close box
        });
        QCOMPARE(AboutBoxesAlive(), 0);
        QVERIFY(window.isVisible());
    }

    void linksOpenHomepageAndMail() {
        LinkRecorder links;
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        WithAboutBox(window, [](TForm2& box) {
            for (const char* link : {"Image1", "Label3", "Label4"}) {
                auto* label = box.findChild<QLabel*>(link);
                QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
                QTest::mouseClick(label, Qt::LeftButton);
            }
            QCOMPARE(box.findChild<QLabel*>("Label3")->text(), QString("www.melbrix.example"));
            QCOMPARE(box.findChild<QLabel*>("Label4")->text(), QString("zv@melbrix.example"));
            QTest::mouseClick(box.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        QCOMPARE(
            links.opened,
            (QList<QUrl>{QUrl("http://www.melbrix.example"), QUrl("http://www.melbrix.example"),
                         QUrl("mailto:zv@melbrix.example?subject=Zorvane-questions")}));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
