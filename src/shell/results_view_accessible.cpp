#include "results_view_accessible.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include "replaceable.h"
#include "results_view.h"

namespace zorvane {

namespace {

// Row objects kept at once. An assistive tool asks for the current row,
// the rows in sight or a list of the selected ones; once more than this
// many were asked for, the one asked for longest ago goes.
constexpr size_t kKeptRows = 2048;
// Lists of the selected rows hold at most the first this many, while their
// counts stay exact. A tool asks for them to read out or name what is
// selected; a list of every row of a file of tens of millions would take
// gigabytes and minutes to make, and be read no further than its start.
// Half of kKeptRows, so that making a list never drops a row object that
// the same list holds.
constexpr int kListedRows = 1000;
static_assert(size_t(kListedRows) * 2 <= kKeptRows);
// A change of this many rows at most is told row by row; a larger one, as
// Select All makes, as one change of the selection.
constexpr int64_t kRowsToldOneByOne = 32;

class RowAccessible : public QAccessibleInterface,
                      public QAccessibleTableCellInterface,
                      public QAccessibleActionInterface {
public:
    RowAccessible(ResultsView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return view_ != nullptr && row_ < view_->lineCount(); }
    // A row is no object of its own, as a cell of Qt's item views is none.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name && isValid() ? view_->shownText(row_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect row = view_->rowRect(row_);
        return {view_->viewport()->mapToGlobal(row.topLeft()), row.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            return state;
        }
        state.selectable = true;
        state.extSelectable = true;
        state.focusable = true;
        state.selected = view_->isSelected(row_);
        state.focused = view_->currentRow() == row_;
        state.disabled = !view_->isEnabled();
        state.invisible =
            !view_->isVisible() || !view_->viewport()->rect().intersects(view_->rowRect(row_));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && view_->isSelected(row_); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface: as Qt's list items, a row toggles its selection.
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() && isValid()) {
            view_->setRowSelected(row_, !view_->isSelected(row_));
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ResultsView> view_;
    int row_;
};

class ViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ViewAccessible(ResultsView* view) : QAccessibleWidget(view, QAccessible::List) {}

    ~ViewAccessible() override { dropRows(); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        return state;
    }

    int childCount() const override { return view()->lineCount(); }

    QAccessibleInterface* child(int row) const override {
        if (row < 0 || row >= view()->lineCount()) {
            return nullptr;
        }
        ++uses_;
        const auto kept = rows_.find(row);
        if (kept != rows_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(kept->second.id)) {
                kept->second.lastUse = uses_;
                return known;
            }
            rows_.erase(kept);
        }
        if (rows_.size() >= kKeptRows) {
            const auto oldest = std::min_element(
                rows_.begin(), rows_.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
            QAccessible::deleteAccessibleInterface(oldest->second.id);
            rows_.erase(oldest);
        }
        auto* made = new RowAccessible(view(), row);
        rows_[row] = {QAccessible::registerAccessibleInterface(made), uses_};
        return made;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // The interface's own functions are const only to those who may change it.
        auto* asked = const_cast<QAccessibleInterface*>(child);
        const QAccessibleTableCellInterface* cell = asked ? asked->tableCellInterface() : nullptr;
        return cell != nullptr && asked->role() == QAccessible::ListItem && cell->table() == this
                   ? cell->rowIndex()
                   : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QWidget* rows = view()->viewport();
        const QPoint at = rows->mapFromGlobal(QPoint(x, y));
        if (!rows->rect().contains(at)) {
            return nullptr;
        }
        return child(view()->rowAt(at.y()));
    }

    QAccessibleInterface* focusChild() const override { return child(view()->currentRow()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface: one column, a row for each line.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return view()->selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows()) {
            cells.append(child(row));
        }
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    // The one column counts as selected when all of it is, as in Qt's views.
    int selectedColumnCount() const override { return isColumnSelected(0) ? 1 : 0; }
    int selectedRowCount() const override { return view()->selectedRowCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return view()->lineCount(); }
    QList<int> selectedColumns() const override {
        return isColumnSelected(0) ? QList<int>{0} : QList<int>{};
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const auto& [first, last] : view()->selectedRanges()) {
            for (int row = first; row <= last; ++row) {
                if (rows.size() == kListedRows) {
                    return rows;
                }
                rows.append(row);
            }
        }
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return column == 0 && view()->lineCount() > 0 &&
               view()->selectedRowCount() == view()->lineCount();
    }
    bool isRowSelected(int row) const override { return view()->isSelected(row); }
    bool selectRow(int row) override {
        if (row < 0 || row >= view()->lineCount()) {
            return false;
        }
        view()->setRowSelected(row, true);
        return true;
    }
    bool selectColumn(int column) override {
        if (column != 0) {
            return false;
        }
        view()->selectAll();
        return true;
    }
    bool unselectRow(int row) override {
        if (row < 0 || row >= view()->lineCount()) {
            return false;
        }
        view()->setRowSelected(row, false);
        return true;
    }
    bool unselectColumn(int column) override {
        if (column != 0) {
            return false;
        }
        view()->clearSelection();
        return true;
    }
    void modelChange(QAccessibleTableModelChangeEvent*) override {
        // The view only ever shows other rows altogether.
        dropRows();
    }

private:
    struct KeptRow {
        QAccessible::Id id;
        uint64_t lastUse;
    };

    ResultsView* view() const { return static_cast<ResultsView*>(widget()); }

    void dropRows() {
        for (const auto& [row, kept] : rows_) {
            QAccessible::deleteAccessibleInterface(kept.id);
        }
        rows_.clear();
    }

    mutable std::unordered_map<int, KeptRow> rows_;
    mutable uint64_t uses_ = 0;
};

QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(ResultsView::staticMetaObject.className())) {
        return new ViewAccessible(static_cast<ResultsView*>(object));
    }
    return nullptr;
}

Replaceable<AnnouncementListener>& Listener() {
    static Replaceable<AnnouncementListener> listener([](QAccessibleEvent& event) {
        // Only while a tool listens, as Qt's item views: Qt makes the row's
        // object for an event about a row, listened to or not.
        if (QAccessible::isActive()) {
            QAccessible::updateAccessibility(&event);
        }
    });
    return listener;
}

void Announce(ResultsView& view, QAccessible::Event type, int row = -1) {
    QAccessibleEvent event(&view, type);
    event.setChild(row);
    Listener()(event);
}

}  // namespace

void InstallResultsViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

void AnnounceCurrentRow(ResultsView& view, int row) {
    Announce(view, QAccessible::Focus, row);
}

void AnnounceSelectionChange(ResultsView& view, const RowRanges& before, const RowRanges& after) {
    const RowRanges added = RowsNotIn(after, before);
    const RowRanges removed = RowsNotIn(before, after);
    if (RowsIn(added) + RowsIn(removed) <= kRowsToldOneByOne) {
        for (const auto& [first, last] : removed) {
            for (int row = first; row <= last; ++row) {
                Announce(view, QAccessible::SelectionRemove, row);
            }
        }
        for (const auto& [first, last] : added) {
            for (int row = first; row <= last; ++row) {
                Announce(view, QAccessible::SelectionAdd, row);
            }
        }
    }
    Announce(view, QAccessible::SelectionWithin);
}

void AnnounceRowsReset(ResultsView& view) {
    QAccessibleTableModelChangeEvent event(&view, QAccessibleTableModelChangeEvent::ModelReset);
    // Qt hands the change to the interface only while a tool listens; the
    // rows kept from before must go all the same.
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view)) {
        if (QAccessibleTableInterface* table = list->tableInterface()) {
            table->modelChange(&event);
        }
    }
    Listener()(event);
}

AnnouncementListener ReplaceAnnouncementListener(AnnouncementListener listener) {
    return Listener().replace(std::move(listener));
}

}  // namespace zorvane
