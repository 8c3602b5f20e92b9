// The About box as the main window's menu opens it: modal, new every time
// and gone afterwards, closed by OK or its close box, with working links and
// every text whole in whatever fonts the machine has.
#include <functional>

#include <QAccessible>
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

    // The links come after OK in the tab order, open with Space or Enter,
    // and are links a screen reader can press.
    void linksWorkFromTheKeyboardAndForScreenReaders() {
        LinkRecorder links;
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QUrl homepage("http://www.melbrix.example");
        const QUrl mail("mailto:zv@melbrix.example?subject=Zorvane-questions");

        WithAboutBox(window, [&](TForm2& box) {
            // Active in its own right, not only as the main window's child.
            box.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &box);
            auto* ok = box.findChild<QPushButton*>("Button1");
            QTRY_COMPARE(box.focusWidget(), ok);
            const QImage unfocused = box.findChild<QLabel*>("Label3")->grab().toImage();

            const std::pair<const char*, Qt::Key> presses[] = {
                {"Image1", Qt::Key_Space}, {"Label3", Qt::Key_Return}, {"Label4", Qt::Key_Enter}};
            for (const auto& [name, key] : presses) {
                QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
                QCOMPARE(box.focusWidget()->objectName(), QString(name));
                QTest::keyClick(box.focusWidget(), key);
            }
            QCOMPARE(links.opened, (QList<QUrl>{homepage, homepage, mail}));
            QVERIFY2(box.isVisible(), "Enter on a link pressed OK as well");
            QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
            QCOMPARE(box.focusWidget(), ok);

            // Focused, a link shows it; it looks as before once the focus moves on.
            auto* label3 = box.findChild<QLabel*>("Label3");
            QTest::keyClick(ok, Qt::Key_Tab, Qt::ShiftModifier);
            QTest::keyClick(box.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(box.focusWidget(), label3);
            QVERIFY(label3->grab().toImage() != unfocused);
            QTest::keyClick(label3, Qt::Key_Tab);
            QCOMPARE(label3->grab().toImage(), unfocused);

            links.opened.clear();
            const std::pair<const char*, const char*> names[] = {{"Image1", "Homepage"},
                                                                 {"Label3", "www.melbrix.example"},
                                                                 {"Label4", "zv@melbrix.example"}};
            for (const auto& [name, accessibleName] : names) {
                QAccessibleInterface* link =
                    QAccessible::queryAccessibleInterface(box.findChild<QLabel*>(name));
                QCOMPARE(link->role(), QAccessible::Link);
                QCOMPARE(link->text(QAccessible::Name), QString(accessibleName));
                QVERIFY(link->state().focusable);
                QAccessibleActionInterface* actions = link->actionInterface();
                QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
                actions->doAction(QAccessibleActionInterface::pressAction());
            }
            QCOMPARE(links.opened, (QList<QUrl>{homepage, homepage, mail}));
            box.close();
        });
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
