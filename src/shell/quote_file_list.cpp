#include "quote_file_list.h"

#include <system_error>
#include <thread>
#include <utility>

#include "visible_name.h"

namespace zorvane {

namespace {

// Below this many entries the list frees its old names itself.
constexpr size_t kFreedBeside = 10000;

}  // namespace

QuoteFileList::QuoteFileList(int rowHeight, QObject* parent)
    : QAbstractListModel(parent), rowSize_(0, rowHeight) {}

void QuoteFileList::setEntries(std::vector<QuoteEntry> entries) {
    beginResetModel();
    entries_.swap(entries);
    endResetModel();
    // Freeing a million names would hold the window noticeably; nothing
    // waits for them, so they go on a thread of their own.
    if (entries.size() >= kFreedBeside) {
        try {
            std::thread([old = std::move(entries)] {}).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the names were freed here after all.
        }
    }
}

int QuoteFileList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant QuoteFileList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= entries_.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return VisibleFileName(entries_[size_t(index.row())].listedName);
        case Qt::SizeHintRole:
            // Asked once for all rows: the list has uniform item sizes.
            return rowSize_;
        default:
            return {};
    }
}

}  // namespace zorvane
