// What this processor offers beyond what the build assumes, for the code
// that runs only where it is found. Asked once a process: in a virtual
// machine CPUID is slow next to converting a small file.
#pragma once

namespace zorvane {

struct CpuFeatures {
    bool wideScan = false;            // Avx2Scan runs here
    bool prefetchForWriting = false;  // PREFETCHW, which the wide fast path may use
};

const CpuFeatures& ThisProcessor();

}  // namespace zorvane
