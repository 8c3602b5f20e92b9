// The results view's selection as a set of row ranges, on its own.
#include <QtTest>

#include "row_ranges.h"

using zorvane::RowRanges;

// Declared as a metatype so that the data table can hold RowRanges in its columns and QFETCH can
// read them back.
Q_DECLARE_METATYPE(RowRanges)

class RowRangesTest : public QObject {
    Q_OBJECT

private slots:
    // Both ends of a range belong to it, so {5, 5} is one row. The expected sets are in ascending
    // order, with ranges that would touch merged into one.
    void toggling_data() {
        QTest::addColumn<RowRanges>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<RowRanges>("after");
        QTest::newRow("into nothing") << RowRanges{} << 5 << RowRanges{{5, 5}};
        QTest::newRow("apart, before") << RowRanges{{5, 7}} << 2 << RowRanges{{2, 2}, {5, 7}};
        QTest::newRow("apart, after") << RowRanges{{5, 7}} << 10 << RowRanges{{5, 7}, {10, 10}};
        QTest::newRow("joins the one before") << RowRanges{{5, 7}} << 8 << RowRanges{{5, 8}};
        QTest::newRow("joins the one after") << RowRanges{{5, 7}} << 4 << RowRanges{{4, 7}};
        QTest::newRow("closes a gap") << RowRanges{{1, 3}, {5, 7}} << 4 << RowRanges{{1, 7}};
        QTest::newRow("out of the middle") << RowRanges{{1, 7}} << 4 << RowRanges{{1, 3}, {5, 7}};
        QTest::newRow("off an end") << RowRanges{{1, 7}} << 7 << RowRanges{{1, 6}};
        QTest::newRow("the last row") << RowRanges{{4, 4}} << 4 << RowRanges{};
        // No int lies above this row, so looking for a neighbour at row + 1 would overflow.
        QTest::newRow("the largest row")
            << RowRanges{{0, INT_MAX - 1}} << INT_MAX << RowRanges{{0, INT_MAX}};
    }

    void toggling() {
        QFETCH(RowRanges, before);
        QFETCH(int, row);
        QFETCH(RowRanges, after);
        QCOMPARE(zorvane::Toggled(before, row), after);
        QCOMPARE(zorvane::Holds(after, row), !zorvane::Holds(before, row));
        // A second toggle must restore the exact ranges, so each case also tests its reverse:
        // "closes a gap" run backwards splits {1, 7} at 4.
        QCOMPARE(zorvane::Toggled(after, row), before);
    }

    void countingHoldingAndTakingAway() {
        const RowRanges ranges{{0, 2}, {10, 10}, {20, 29}};
        // 3 + 1 + 10 rows.
        QCOMPARE(zorvane::RowsIn(ranges), int64_t(14));
        // Rows 0 to INT_MAX number one more than an int can hold, hence the 64-bit count.
        QCOMPARE(zorvane::RowsIn(RowRanges{{0, INT_MAX}}), int64_t(INT_MAX) + 1);
        for (const auto& [row, held] : {std::pair{0, true},
                                        {2, true},
                                        {3, false},
                                        {10, true},
                                        {19, false},
                                        {29, true},
                                        {30, false},
                                        {-1, false}}) {
            QCOMPARE(zorvane::Holds(ranges, row), held);
        }
        // Row 1 splits the first range; {5, 25} swallows row 10 and takes 20 to 25 off the last,
        // leaving 26 to 29.
        QCOMPARE(zorvane::RowsNotIn(ranges, {{1, 1}, {5, 25}}),
                 (RowRanges{{0, 0}, {2, 2}, {26, 29}}));
        QCOMPARE(zorvane::RowsNotIn(ranges, {}), ranges);
        QCOMPARE(zorvane::RowsNotIn(ranges, {{0, 100}}), RowRanges{});
    }

    // A file cut short by another program keeps what it still holds.
    void cuttingToAShorterFile() {
        const RowRanges ranges{{0, 2}, {10, 10}, {20, 29}};
        QCOMPARE(zorvane::CutTo(ranges, 100), ranges);
        // The second argument is a count of rows, not the last row kept: 25 leaves rows 0 to 24.
        QCOMPARE(zorvane::CutTo(ranges, 25), (RowRanges{{0, 2}, {10, 10}, {20, 24}}));
        // Row 10 is the eleventh row, so its range goes entirely.
        QCOMPARE(zorvane::CutTo(ranges, 10), (RowRanges{{0, 2}}));
        QCOMPARE(zorvane::CutTo(ranges, 0), RowRanges{});
    }
};

QTEST_GUILESS_MAIN(RowRangesTest)
#include "row_ranges_test.moc"
