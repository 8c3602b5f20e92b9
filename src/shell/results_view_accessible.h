// The results view as assistive tools such as screen readers see it: a list
// named by the view's accessible name whose items are the rows, with their
// shown text, which is current and which are selected. Like Qt's own item
// views, it offers the selection through the table interface, which Qt's
// AT-SPI bridge reads. A row's object is made when it is asked for and kept
// among a bounded number of others, so a view of tens of millions of rows
// costs no more than one of ten.
#pragma once

#include <functional>

#include "row_ranges.h"

class QAccessibleEvent;

namespace zorvane {

class ResultsView;

// Makes Qt ask for the results view's interface here; once is enough.
void InstallResultsViewAccessibility();

// What the view tells assistive tools as the user works in it. Nothing is
// made for the telling while no tool listens.
void AnnounceCurrentRow(ResultsView& view, int row);
void AnnounceSelectionChange(ResultsView& view, const RowRanges& before, const RowRanges& after);
// The view shows other rows: rows told about before are gone.
void AnnounceRowsReset(ResultsView& view);

// Where the announcements go: to Qt, which hands them to the tools that
// listen. Qt hands on nothing while none does, as on the offscreen
// platform, so tests listen here instead; returns the listener replaced.
using AnnouncementListener = std::function<void(QAccessibleEvent& event)>;
AnnouncementListener ReplaceAnnouncementListener(AnnouncementListener listener);

}  // namespace zorvane
