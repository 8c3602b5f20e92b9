// Where the chart's axes are marked: round prices within the range, and
// dates at the start of the finest period that has room.
#include <QtTest>

#include "chart_ticks.h"

using zorvane::ChooseDateTicks;
using zorvane::ChoosePriceTicks;
using zorvane::DatedColumn;

Q_DECLARE_METATYPE(std::vector<DatedColumn>)

namespace {

// A column every `step` pixels for each date from `first` on, `days` apart.
std::vector<DatedColumn> Daily(QDate first, int count, int step, int days = 1) {
    std::vector<DatedColumn> columns;
    for (int i = 0; i < count; ++i) {
        const QDate date = first.addDays(qint64(i) * days);
        columns.push_back(
            {i * step, uint32_t(date.year() * 10000 + date.month() * 100 + date.day())});
    }
    return columns;
}

QStringList Texts(const std::vector<zorvane::DateTick>& ticks) {
    QStringList texts;
    for (const auto& tick : ticks) {
        texts << QString("%1@%2").arg(tick.text).arg(tick.x);
    }
    return texts;
}

}  // namespace

class ChartTicksTest : public QObject {
    Q_OBJECT

private slots:
    void pricesAreRoundAndWithinTheRange_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("most");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("decimals");
        QTest::newRow("tens") << 3.0 << 47.0 << 5 << 10.0 << 10.0 << 4 << 0;
        QTest::newRow("fives") << 10.2 << 24.9 << 5 << 15.0 << 5.0 << 2 << 0;
        QTest::newRow("fifths") << 9.95 << 11.02 << 6 << 10.0 << 0.2 << 6 << 1;
        QTest::newRow("cents") << 0.013 << 0.071 << 4 << 0.02 << 0.02 << 3 << 2;
        QTest::newRow("below zero") << -7.0 << 3.0 << 5 << -6.0 << 2.0 << 5 << 0;
        QTest::newRow("one price") << 12.5 << 12.5 << 5 << 12.5 << 1.0 << 1 << 2;
    }

    void pricesAreRoundAndWithinTheRange() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, most);
        const zorvane::PriceTicks ticks = ChoosePriceTicks(low, high, most);
        QTEST(ticks.first, "first");
        QTEST(ticks.step, "step");
        QTEST(ticks.count, "count");
        QTEST(ticks.decimals, "decimals");
        QVERIFY(ticks.count <= most);
    }

    void datesMarkTheFinestPeriodThatFits_data() {
        QTest::addColumn<std::vector<DatedColumn>>("columns");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("ticks");
        // Ten days of one month: the month begins nowhere, so the days are
        // marked, as far apart as the labels need.
        QTest::newRow("days") << Daily(QDate(2001, 3, 10), 10, 40) << 400
                              << QStringList{"2001-03-11@40", "2001-03-13@120", "2001-03-15@200",
                                             "2001-03-17@280", "2001-03-19@360"};
        QTest::newRow("months") << Daily(QDate(2001, 1, 20), 100, 4) << 400
                                << QStringList{"2001-02@48", "2001-03@160", "2001-04@284"};
        QTest::newRow("years") << Daily(QDate(2001, 1, 1), 400, 1, 7) << 400
                               << QStringList{"2002@53",  "2003@105", "2004@157", "2005@209",
                                              "2006@261", "2007@313", "2008@366"};
        // Dates that go back start their periods again; the first start
        // after the way back is too near the one before to be marked.
        QTest::newRow("dates that go back") << [] {
            auto columns = Daily(QDate(2001, 1, 1), 200, 1, 7);
            auto again = Daily(QDate(2001, 1, 1), 200, 1, 7);
            for (auto& column : again) {
                column.x += 200;
            }
            columns.insert(columns.end(), again.begin(), again.end());
            return columns;
        }() << 400 << QStringList{"2002@53",  "2003@105", "2004@157",
                                  "2002@253", "2003@305", "2004@357"};
        QTest::newRow("nothing") << std::vector<DatedColumn>{} << 400 << QStringList{};
    }

    void datesMarkTheFinestPeriodThatFits() {
        QFETCH(std::vector<DatedColumn>, columns);
        QFETCH(int, width);
        QTEST(Texts(ChooseDateTicks(columns, width, 50)), "ticks");
    }
};

QTEST_MAIN(ChartTicksTest)
#include "chart_ticks_test.moc"
