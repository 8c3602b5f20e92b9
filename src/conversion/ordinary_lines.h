// The fast path: ordinary lines, for which the rules reduce to fixed-size
// copies. An ordinary line ends in CR LF, holds no Ctrl-Z and no byte that
// could start the skip marker, and holds the whole date and a comma among
// its first bytes. The fast path takes 64-byte blocks from the current line
// on for as long as they hold only ordinary lines, and leaves the rest to
// the line-by-line path. It calls the rules' functions only where that
// costs nothing; for the others it takes only the blocks and lines where
// those functions are known to give what it does without them:
//
//   rule (quote_rules.h)  decided by             taken only where
//   --------------------  ---------------------  ------------------------------------------
//   line end              the scanner's          every line end in the block is a CR LF
//                         terminators
//   end of input          kEndOfInput            no byte of the block is Ctrl-Z
//   fault test            FaultTest              the test is decided (the caller's check)
//   selection             HoldsSkipMarker()      no byte of the block is kSkipMarker[0]:
//                                                with no candidate, it is false
//   tail                  FirstComma()           FirstComma() of the line's head (its first
//                                                kLineHeadSize bytes) lies in the line: it
//                                                is then the line's
//   compact date          WriteCompactDate()     the line holds the whole date: it is then
//                                                WriteCompactDateOfFullDate(), or the same
//                                                bytes in one shuffle (kCompactDateOrder)
//   output line           OutputLineWriter       always: Batch::writeLine() puts the same
//                                                pieces in the same order; the line end is
//                                                the input's CR LF, which is kOutputLineEnd
//   line index            OutputLineNotes        always: the same noteLineAt()
#pragma once

#include <cstddef>

#include "cpu_features.h"
#include "output_line_writer.h"
#include "padded_bytes.h"

namespace zorvane {

// The fast path compiled for each width, declared for the inline choice
// below; each stops at the start of the first line that is not ordinary, or
// whose end is not in `chunk`, and returns where that is.
size_t ConvertOrdinaryLinesNarrow(const PaddedBytes& chunk, size_t pos, OutputLineWriter& writer);
#if defined(__x86_64__)
size_t ConvertOrdinaryLinesWide(const PaddedBytes& chunk, size_t pos, OutputLineWriter& writer,
                                bool prefetchForWriting);
#endif

// Converts the ordinary lines of `chunk` from `pos`, the start of a line,
// on; returns the start of the first line it leaves. Only once the fault
// test is decided. Inline, as a file of other line ends comes here after
// every line.
inline size_t ConvertOrdinaryLines(const PaddedBytes& chunk, size_t pos, OutputLineWriter& writer,
                                   [[maybe_unused]] const CpuFeatures& cpu) {
#if defined(__x86_64__)
    if (cpu.wideScan) {
        return ConvertOrdinaryLinesWide(chunk, pos, writer, cpu.prefetchForWriting);
    }
#endif
    return ConvertOrdinaryLinesNarrow(chunk, pos, writer);
}

}  // namespace zorvane
