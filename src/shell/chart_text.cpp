/*
 * Turns bars, spans and counts into the chart's display text. The readouts and summaries are
 * assembled from the small formatters for dates, prices, volumes and counts. Counts follow the
 * default locale's digit grouping, while prices and volumes go through QString::number, which
 * writes a decimal point and no grouping.
 */
#include "chart_text.h"

#include <cmath>

#include <QLocale>

namespace zorvane {

namespace {

QString Count(uint64_t count) {
    return QLocale().toString(qulonglong(count));
}

}  // namespace

QString DateText(uint32_t date) {
    if (date == 0) {
        return {};
    }
    // 20010315 gives 2001, then 200103 % 100 = 3, padded to 03, then 15.
    return QStringLiteral("%1-%2-%3")
        .arg(date / 10000, 4, 10, QChar('0'))
        .arg(date / 100 % 100, 2, 10, QChar('0'))
        .arg(date % 100, 2, 10, QChar('0'));
}

QString PriceText(double price) {
    if (!std::isfinite(price)) {
        return QString::number(price);
    }
    // Takes the first precision whose rounding error is within a millionth of the price: 12.345
    // misses at two decimals (off by about 0.005, allowed 0.000012) and matches at three. With no
    // match the loop ends at eight.
    int decimals = 2;
    for (; decimals < 8; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(price * scale) / scale - price) <= std::abs(price) * 1e-6) {
            break;
        }
    }
    return QString::number(price, 'f', decimals);
}

QString VolumeText(double volume) {
    // Whole volumes lose their decimals: 1500 gives "1500", while 1500.5 goes on to PriceText and
    // gives "1500.50". Infinities and NaN also end up there.
    if (std::isfinite(volume) && volume == std::floor(volume) && std::abs(volume) < 1e18) {
        return QString::number(volume, 'f', 0);
    }
    return PriceText(volume);
}

QString BarReadout(const chart::Bar& bar, uint64_t line) {
    if (!bar.valid) {
        return QStringLiteral("Line %1: not a quote line").arg(Count(line));
    }
    // One arg call with all the values fills the markers in a single pass, so text put in is not
    // searched for markers again.
    QString text = QStringLiteral("%1   Open %2   High %3   Low %4   Close %5")
                       .arg(DateText(bar.date), PriceText(bar.open), PriceText(bar.high),
                            PriceText(bar.low), PriceText(bar.close));
    if (bar.hasVolume) {
        text += QStringLiteral("   Volume %1").arg(VolumeText(bar.volume));
    }
    return text;
}

// The count shown is last - first, not validBars, which only decides whether there is a text at
// all.
QString SpanReadout(const chart::BarSpan& span) {
    if (span.validBars == 0) {
        return {};
    }
    return QStringLiteral("%1 to %2 (%3 bars)   Open %4   High %5   Low %6   Close %7   Volume %8")
        .arg(DateText(span.firstDate), DateText(span.lastDate), Count(span.last - span.first),
             PriceText(span.open), PriceText(span.high), PriceText(span.low), PriceText(span.close),
             VolumeText(span.volume));
}

QString AnomalyText(chart::Anomaly kind, uint64_t count) {
    // Zero takes the plural, like every count but 1.
    const bool one = count == 1;
    QString what;
    switch (kind) {
        case chart::Anomaly::NotABar:
            what = one ? "line that is not a quote" : "lines that are not quotes";
            break;
        case chart::Anomaly::DateOutOfOrder:
            what = one ? "date out of order" : "dates out of order";
            break;
        case chart::Anomaly::RepeatedDate:
            what = one ? "repeated date" : "repeated dates";
            break;
        case chart::Anomaly::HighBelowLow:
            what = one ? "high below its low" : "highs below their lows";
            break;
        case chart::Anomaly::OpenCloseOutsideRange:
            what = one ? "open or close outside high\u2013low"
                       : "opens or closes outside high\u2013low";
            break;
        case chart::Anomaly::NotPositive:
            what = one ? "bar priced at or below zero" : "bars priced at or below zero";
            break;
        case chart::Anomaly::Gap:
            what = one ? "gap over 7 days" : "gaps over 7 days";
            break;
    }
    return Count(count) + ' ' + what;
}

QString BarsSummary(uint64_t bars, uint32_t firstDate, uint32_t lastDate) {
    QString text = Count(bars) + (bars == 1 ? " bar" : " bars");
    // A zero first date stands for no date, so the span is left out.
    if (firstDate != 0) {
        text += QStringLiteral(", %1 to %2").arg(DateText(firstDate), DateText(lastDate));
    }
    return text;
}

}  // namespace zorvane
