// The window layouts are drawn in "MS Sans Serif", "Tahoma" and "Arial",
// which a Linux desktop does not have. Left to itself, fontconfig answers the
// first two with its favourite sans font, as a rule the wide DejaVu Sans,
// and texts that fitted their controls are cut: a count of 300 files loses
// its "files". Liberation Sans has Arial's metrics, which fit every control
// of both layouts, and the package depends on it.
#pragma once

namespace zorvane {

// Makes the three layout fonts show as Liberation Sans, read from the files
// of the font package so that a machine whose font configuration hides them
// lays the windows out the same. Where the files are missing, the fonts
// stay as fontconfig resolves them. Needs the application object; any
// later call does nothing.
void UseLayoutFonts();

}  // namespace zorvane
