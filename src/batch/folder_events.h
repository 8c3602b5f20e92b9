// What the watch learns about its folder, behind an interface: the system's
// notifications in the program, a script of them in a test, which can so
// give the watch an event the kernel gives only under load (a queue that
// overflowed).
#pragma once

#include <string>
#include <vector>

namespace zorvane {

struct FolderEvent {
    enum class Kind {
        Written,   // a file was closed after writing, or moved in: its whole content is there
        Appeared,  // a name was made (a link, a file not yet closed): listed, not converted
        Removed,   // a name was deleted or moved away
        Overflow,  // events were lost: the folder must be looked at afresh
        Gone,      // the folder (or the output folder) was deleted, moved or unmounted
    };
    Kind kind;
    // The file's name for Written, Appeared and Removed; for Gone, the
    // message that ends the watch.
    std::string name;
    // For Gone: whether it is the output folder that went, not the watched one.
    bool outputFolder = false;
};

class FolderEvents {
public:
    virtual ~FolderEvents() = default;
    // Blocks until events are there to read or the watch is asked to stop;
    // costs nothing meanwhile.
    virtual void wait() = 0;
    // Appends every event there is now, without blocking.
    virtual void read(std::vector<FolderEvent>& events) = 0;
};

}  // namespace zorvane
