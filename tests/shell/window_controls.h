// How the window tests reach the main window's controls by the names the
// layouts give them, click them, and read what they show.
#pragma once

#include <chrono>
#include <memory>

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include "main_window.h"

namespace zorvane::testing {

// A new main window in `window`, shown and exposed, with the wait after
// each written file set to `pause`.
inline TForm1& OpenWindow(std::unique_ptr<TForm1>& window, std::chrono::milliseconds pause) {
    window = std::make_unique<TForm1>();
    window->setPauseLength(pause);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qFatal("the main window was never shown");
    }
    return *window;
}

template <typename Widget>
Widget* Control(const QWidget& window, const char* name) {
    auto* control = window.findChild<Widget*>(QLatin1String(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

inline QStringList ListEntries(const QWidget& window) {
    QStringList entries;
    const QAbstractItemModel* list = Control<QListView>(window, "ListBox1")->model();
    for (int row = 0; row < list->rowCount(); ++row) {
        entries << list->index(row, 0).data().toString();
    }
    return entries;
}

// The folder the list of quote files shows, and the output files view's
// tooltip, which names the folder they are written to.
inline QString ShownFolder(const QWidget& window) {
    return Control<QListView>(window, "ListBox1")->toolTip();
}

inline QString OutputTooltip(const QWidget& window) {
    return Control<QPlainTextEdit>(window, "Memo4")->toolTip();
}

inline QStringList MemoLines(const QWidget& window, const char* name) {
    const QString text = Control<QPlainTextEdit>(window, name)->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

inline QString LabelText(const QWidget& window, const char* name) {
    return Control<QLabel>(window, name)->text();
}

inline void Click(const QWidget& window, const char* name) {
    QTest::mouseClick(Control<QWidget>(window, name), Qt::LeftButton);
}

// Clicks Show files and waits until the listing, which reads the folder
// beside the event loop, has ended.
inline void ShowFiles(TForm1& window, int withinMilliseconds = 20000) {
    QSignalSpy finished(&window, &TForm1::listingFinished);
    Click(window, "Button3");
    if (finished.isEmpty() && !finished.wait(withinMilliseconds)) {
        qFatal("the listing did not end");
    }
}

// Clicks Convert and waits until the run, which converts beside the event
// loop, has ended.
inline void Convert(TForm1& window, int withinMilliseconds = 20000) {
    QSignalSpy finished(&window, &TForm1::runFinished);
    Click(window, "Button1");
    if (finished.isEmpty() && !finished.wait(withinMilliseconds)) {
        qFatal("the run did not end");
    }
}

}  // namespace zorvane::testing
