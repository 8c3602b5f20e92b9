// The results view as a screen reader sees it through Qt's accessibility
// interfaces: a named list of rows with their text, the current row and the
// selection told as they change, the selection read and changed through
// the table interface, and a view of sixty million rows that answers
// without an object per row.
#include <malloc.h>

#include <utility>

#include <QAccessible>
#include <QtTest>

#include "results_view.h"
#include "results_view_accessible.h"
#include "shell_fixtures.h"

using zorvane::ResultsView;
using zorvane::testing::Bytes;
using zorvane::testing::QuoteFolder;

namespace {

std::string PathOf(const QuoteFolder& folder, const QByteArray& name) {
    return Bytes(folder.filePath(name));
}

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    if (found == nullptr) {
        qFatal("no accessible interface");
    }
    return found;
}

QAccessibleTableInterface* Table(ResultsView& view) {
    QAccessibleTableInterface* table = Accessible(&view)->tableInterface();
    if (table == nullptr) {
        qFatal("the view offers no table interface");
    }
    return table;
}

QList<int> RowsOf(const QList<QAccessibleInterface*>& cells) {
    QList<int> rows;
    for (QAccessibleInterface* cell : cells) {
        rows << cell->tableCellInterface()->rowIndex();
    }
    return rows;
}

// Collects what the view tells assistive tools, as "Focus 2" for an event
// about the third row, "SelectionWithin" for one about the view.
class Announcements {
public:
    explicit Announcements(QObject* view)
        : previous_(zorvane::ReplaceAnnouncementListener(
              [this, view](QAccessibleEvent& event) { record(view, event); })) {}
    ~Announcements() { zorvane::ReplaceAnnouncementListener(previous_); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    QStringList take() { return std::exchange(told_, {}); }

private:
    void record(QObject* view, QAccessibleEvent& event) {
        QString told = QString::fromLatin1(qAccessibleEventString(event.type()));
        if (event.object() != view) {
            told += " about another object";
        } else if (event.child() >= 0) {
            told += ' ' + QString::number(event.child());
            // What Qt's bridge finds for the event: the row's own object.
            if (event.accessibleInterface() != Accessible(view)->child(event.child())) {
                told += " (not that row)";
            }
        }
        told_ << told;
    }

    zorvane::AnnouncementListener previous_;
    QStringList told_;
};

// A view of four rows in a window of its own, shown, active and focused.
class FocusedView {
public:
    FocusedView() {
        folder_.write("X.txt", "zero\r\none\r\ntwo\r\nthree\r\n");
        view = new ResultsView(&window_);
        view->setAccessibleName("Results");
        view->setGeometry(0, 0, 300, 200);
        view->showFile(PathOf(folder_, "X.txt"));
        window_.show();
        window_.activateWindow();
        if (!QTest::qWaitForWindowActive(&window_)) {
            qFatal("the view's window never became active");
        }
        view->setFocus();
    }

    ResultsView* view;

private:
    QuoteFolder folder_;
    QWidget window_;
};

qint64 HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
}

}  // namespace

class ResultsViewAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void isANamedListOfTheRowsShown() {
        QuoteFolder folder;
        folder.write("X.txt", "first\r\ncaf\xe9,\xff\r\nthird\r\n");
        ResultsView view;
        view.setAccessibleName("Results");
        view.showFile(PathOf(folder, "X.txt"));

        QAccessibleInterface* list = Accessible(&view);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QString("Results"));
        QVERIFY(list->state().focusable);
        QCOMPARE(list->childCount(), 3);
        QCOMPARE(Table(view)->rowCount(), 3);
        QCOMPARE(Table(view)->columnCount(), 1);

        QAccessibleInterface* row = list->child(1);
        QVERIFY(row != nullptr);
        QCOMPARE(row->role(), QAccessible::ListItem);
        // Bytes above 127 read as the Latin-1 characters the row shows.
        QCOMPARE(row->text(QAccessible::Name), QString::fromUtf8("caf\xc3\xa9,\xc3\xbf"));
        QCOMPARE(row->text(QAccessible::Name), view.shownText(1));
        QCOMPARE(row->parent(), list);
        QCOMPARE(list->indexOfChild(row), 1);
        QCOMPARE(row->tableCellInterface()->rowIndex(), 1);
        QCOMPARE(row->tableCellInterface()->table(), list);
        QCOMPARE(list->child(1), row);  // asked again, the same object
        QCOMPARE(Table(view)->cellAt(2, 0)->text(QAccessible::Name), QString("third"));
        QVERIFY(Table(view)->cellAt(2, 1) == nullptr);
        QVERIFY(list->child(3) == nullptr);
        QVERIFY(list->child(-1) == nullptr);

        const QAccessible::State state = row->state();
        QVERIFY(state.selectable);
        QVERIFY(state.focusable);
        QVERIFY(!state.selected);
        QVERIFY(!state.focused);
    }

    void anEmptyViewHasNoRows() {
        ResultsView view;
        QCOMPARE(Accessible(&view)->childCount(), 0);
        QCOMPARE(Table(view)->rowCount(), 0);
        QCOMPARE(Table(view)->selectedCellCount(), 0);
        QVERIFY(!Table(view)->isColumnSelected(0));
        QVERIFY(Accessible(&view)->focusChild() == nullptr);
    }

    // A screen reader reads the row the keys or the mouse move to.
    void theCurrentRowIsToldAsItMoves() {
        FocusedView shown;
        ResultsView& view = *shown.view;
        QAccessibleInterface* list = Accessible(&view);
        QVERIFY(list->focusChild() == nullptr);
        Announcements told(&view);

        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Up);
        const QStringList focus = told.take().filter("Focus");
        QCOMPARE(focus, (QStringList{"Focus 0", "Focus 1", "Focus 0"}));
        QCOMPARE(list->focusChild(), list->child(0));
        QVERIFY(list->child(0)->state().focused);
        QVERIFY(list->child(0)->state().selected);

        QTest::keyClick(&view, Qt::Key_Up);  // already at the top: nothing moves
        QVERIFY(told.take().filter("Focus").isEmpty());

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.rowRect(2).center());
        QCOMPARE(told.take().filter("Focus"), QStringList{"Focus 2"});
        QCOMPARE(list->focusChild(), list->child(2));
        QVERIFY(!list->child(0)->state().focused);
    }

    // The rows that change are told one by one, and the change as a whole.
    void theSelectionIsToldAndRead() {
        FocusedView shown;
        ResultsView& view = *shown.view;
        QAccessibleInterface* list = Accessible(&view);
        QAccessibleTableInterface* table = Table(view);
        QTest::keyClick(&view, Qt::Key_Down);
        Announcements told(&view);

        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(told.take(), (QStringList{"SelectionAdd 1", "SelectionWithin", "Focus 1"}));
        QCOMPARE(table->selectedRows(), (QList<int>{0, 1}));
        QCOMPARE(table->selectedRowCount(), 2);
        QCOMPARE(table->selectedCellCount(), 2);
        QCOMPARE(RowsOf(table->selectedCells()), (QList<int>{0, 1}));
        QVERIFY(table->isRowSelected(1));
        QVERIFY(!table->isRowSelected(2));
        QVERIFY(list->child(1)->tableCellInterface()->isSelected());
        QVERIFY(!table->isColumnSelected(0));

        QTest::keySequence(&view, QKeySequence::SelectAll);
        QCOMPARE(told.take(), (QStringList{"SelectionAdd 2", "SelectionAdd 3", "SelectionWithin"}));
        QCOMPARE(table->selectedRows(), (QList<int>{0, 1, 2, 3}));
        QVERIFY(table->isColumnSelected(0));
        QCOMPARE(table->selectedColumns(), QList<int>{0});

        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view.rowRect(2).center());
        QCOMPARE(told.take(), (QStringList{"SelectionRemove 2", "SelectionWithin", "Focus 2"}));
        QCOMPARE(table->selectedRows(), (QList<int>{0, 1, 3}));
        QCOMPARE(RowsOf(table->selectedCells()), (QList<int>{0, 1, 3}));
        QVERIFY(!list->child(2)->state().selected);
        QVERIFY(list->child(2)->state().focused);

        // A plain click leaves one row: the others are told as they go.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.rowRect(3).center());
        QCOMPARE(told.take(), (QStringList{"SelectionRemove 0", "SelectionRemove 1",
                                           "SelectionWithin", "Focus 3"}));
    }

    // What a tool selects is what the view selects, and copies.
    void theSelectionChangesThroughTheInterface() {
        FocusedView shown;
        ResultsView& view = *shown.view;
        QAccessibleTableInterface* table = Table(view);
        QTest::keyClick(&view, Qt::Key_Down);  // row 0, current and selected

        QVERIFY(table->selectRow(2));
        QCOMPARE(view.selectedLines(), QByteArray("zero\ntwo\n"));
        QVERIFY(table->unselectRow(0));
        QCOMPARE(view.selectedLines(), QByteArray("two\n"));
        QCOMPARE(view.currentRow(), 0);  // the keyboard stays where it was
        QVERIFY(!table->selectRow(4));
        QVERIFY(!table->unselectRow(-1));

        QAccessibleActionInterface* toggle = Accessible(&view)->child(3)->actionInterface();
        QVERIFY(toggle != nullptr);
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(view.selectedLines(), QByteArray("two\nthree\n"));
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(view.selectedLines(), QByteArray("two\n"));

        QVERIFY(table->selectColumn(0));
        QCOMPARE(view.selectedRowCount(), 4);
        QVERIFY(table->unselectColumn(0));
        QCOMPARE(view.selectedRowCount(), 0);
    }

    // Row objects stand for rows of the file shown; another file, or none,
    // has rows of its own.
    void rowsOfAFileShownBeforeAreGone() {
        QuoteFolder folder;
        folder.write("X.txt", "first\r\nsecond\r\n");
        folder.write("Y.txt", "other\r\n");
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QAccessibleInterface* list = Accessible(&view);
        const QAccessible::Id before = QAccessible::uniqueId(list->child(0));
        const QAccessible::Id second = QAccessible::uniqueId(list->child(1));

        view.showFile(PathOf(folder, "Y.txt"));
        QVERIFY(QAccessible::accessibleInterface(before) == nullptr);
        QVERIFY(QAccessible::accessibleInterface(second) == nullptr);
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("other"));
        QVERIFY(list->child(1) == nullptr);

        const QAccessible::Id other = QAccessible::uniqueId(list->child(0));
        view.clear();
        QVERIFY(QAccessible::accessibleInterface(other) == nullptr);
        QCOMPARE(list->childCount(), 0);
    }

    // Sixty million rows: the file holds real lines only in its last block,
    // the rest is a hole, and the index is made as the converter makes it.
    void sixtyMillionRowsCostNoObjectPerRow() {
        constexpr int kRows = 60'000'000;
        constexpr uint64_t kStride = zorvane::OutputLineIndex::kStride;
        constexpr uint64_t kBlockBytes = kStride * 4;  // as if each line were "ab\r\n"
        QuoteFolder folder;
        zorvane::OutputLineIndex index;
        index.lineCount = kRows;
        for (uint64_t block = 0; block < kRows / kStride; ++block) {
            index.starts.push_back(block * kBlockBytes);
        }
        QByteArray lastBlock;
        for (uint64_t row = kRows - kStride; row < uint64_t(kRows); ++row) {
            lastBlock += "ZZZ,D," + QByteArray::number(row) + ",caf\xe9\r\n";
        }
        {
            QFile file(folder.filePath("big.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(index.starts.back())));
            QVERIFY(file.seek(qint64(index.starts.back())));
            QCOMPARE(file.write(lastBlock), lastBlock.size());
        }
        index.size = index.starts.back() + uint64_t(lastBlock.size());
        ResultsView view;
        view.showFile(PathOf(folder, "big.txt"), index);
        QCOMPARE(view.lineCount(), kRows);

        const qint64 heapBefore = HeapInUse();
        QAccessibleInterface* list = Accessible(&view);
        QAccessibleTableInterface* table = Table(view);
        QCOMPARE(list->childCount(), kRows);
        QCOMPARE(table->rowCount(), kRows);
        QCOMPARE(list->child(kRows - 1)->text(QAccessible::Name),
                 QString::fromUtf8("ZZZ,D,59999999,caf\xc3\xa9"));
        QCOMPARE(list->indexOfChild(list->child(kRows - 2)), kRows - 2);

        view.selectAll();
        QCOMPARE(table->selectedCellCount(), kRows);
        QCOMPARE(table->selectedRowCount(), kRows);
        QVERIFY(table->isColumnSelected(0));
        QVERIFY(table->isRowSelected(kRows - 1));
        // The lists name the first rows only; the counts above stay exact.
        const QList<int> listed = table->selectedRows();
        QVERIFY(!listed.isEmpty() && listed.size() <= 1000);
        QCOMPARE(listed.front(), 0);
        QCOMPARE(listed.back(), listed.size() - 1);
        QCOMPARE(RowsOf(table->selectedCells()), listed);
        QVERIFY(table->unselectRow(30'000'000));
        QCOMPARE(table->selectedCellCount(), kRows - 1);
        QVERIFY(!table->isColumnSelected(0));
        // One byte a row would be 60 MB; a row object, gigabytes.
        const qint64 grown = HeapInUse() - heapBefore;
        QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QString::number(grown) + " bytes"));
    }

    // A tool that walks through the rows leaves only the last it asked for
    // behind, however many it went through.
    void rowObjectsAskedForLongAgoGo() {
        QuoteFolder folder;
        QByteArray bytes;
        for (int i = 0; i < 6000; ++i) {
            bytes += "ABC,D," + QByteArray::number(i) + "\r\n";
        }
        folder.write("X.txt", bytes);
        ResultsView view;
        view.showFile(PathOf(folder, "X.txt"));
        QAccessibleInterface* list = Accessible(&view);

        const QAccessible::Id first = QAccessible::uniqueId(list->child(0));
        const QAccessible::Id kept = QAccessible::uniqueId(list->child(1));
        for (int row = 2; row < 6000; ++row) {
            QVERIFY(list->child(row) != nullptr);
            if (row % 100 == 0) {
                list->child(1);  // asked for again and again: stays
            }
        }
        QVERIFY(QAccessible::accessibleInterface(first) == nullptr);
        QCOMPARE(QAccessible::accessibleInterface(kept), list->child(1));
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("ABC,D,0"));
        QCOMPARE(list->child(5999)->text(QAccessible::Name), QString("ABC,D,5999"));
    }
};

QTEST_MAIN(ResultsViewAccessibleTest)
#include "results_view_accessible_test.moc"
