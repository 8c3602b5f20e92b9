// The narrow width: the scanner every processor the program is built for
// runs, with no check. The line-by-line path always scans with it, and the
// fast path does where the wide one does not run, or when told to.
#pragma once

#if defined(__SSE2__)
#include "scan/sse2.h"
namespace zorvane {
using NarrowScan = Sse2Scan;
}
#else
#include "scan/portable.h"
namespace zorvane {
using NarrowScan = PortableScan;
}
#endif
