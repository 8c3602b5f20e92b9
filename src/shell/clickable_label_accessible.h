// A clickable label as assistive tools see it: a link named by its
// accessible name, or else by its text, that they can press.
#pragma once

namespace zorvane {

// Makes Qt ask for the clickable labels' interface here; once is enough.
void InstallClickableLabelAccessibility();

}  // namespace zorvane
