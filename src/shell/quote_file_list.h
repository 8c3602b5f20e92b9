// The quote files Show files listed, as the window's list shows them: one
// row a file, by its upper-cased name. The names stay the bytes the folder
// gave; a row is decoded only when the view asks to draw it, so a list of a
// million files costs no more than the names themselves and is replaced in
// one step.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QSize>

#include "quote_entry.h"

namespace zorvane {

class QuoteFileList : public QAbstractListModel {
    Q_OBJECT

public:
    // Every row is `rowHeight` pixels high.
    QuoteFileList(int rowHeight, QObject* parent);

    void setEntries(std::vector<QuoteEntry> entries);
    const std::vector<QuoteEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QuoteEntry> entries_;
    QSize rowSize_;
};

}  // namespace zorvane
