/*
 * Detects the processor's features on the first call, guarded as a local static; in builds for
 * other than x86-64 both stay false.
 */
#include "cpu_features.h"

#if defined(__x86_64__)
#include "scan/avx2.h"
#endif

namespace zorvane {

const CpuFeatures& ThisProcessor() {
    static const CpuFeatures features = [] {
        CpuFeatures found;
#if defined(__x86_64__)
        found.wideScan = Avx2Scan::runsHere();
        found.prefetchForWriting = Avx2Scan::prefetchesForWritingHere();
#endif
        return found;
    }();
    return features;
}

}  // namespace zorvane
