// The Show files command on a thread of its own, so the window repaints and
// answers its commands while a folder of any size is read, its names
// upper-cased and sorted. What the listing has for the views comes back to
// the window's thread in one piece once it is done, as an object: the
// window shows it, and any error, as it shows every command's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io_error.h"
#include "quote_entry.h"

class QObject;

namespace zorvane {

class ListingWorker {
public:
    // What the listing left for the views, to be shown in this order: the
    // list, then the count and Convert, then the error that ended it.
    struct Listing {
        std::optional<std::vector<QuoteEntry>> entries;
        std::optional<std::string> fileCount;
        bool convertEnabled = false;
        std::optional<IoError> error;
    };
    using Finished = std::function<void(Listing listing)>;

    // `finished` runs on the thread `receiver` lives on.
    explicit ListingWorker(QObject& receiver);
    // Returns at once, also during a listing: a program that ends does not
    // wait for a folder to be read. The listing's thread finishes on its
    // own and its result is dropped.
    ~ListingWorker();
    ListingWorker(const ListingWorker&) = delete;
    ListingWorker& operator=(const ListingWorker&) = delete;

    // Lists `directory` unless a listing is going on.
    void start(std::string directory, Finished finished);
    // From start until `finished` has been called.
    bool running() const;

private:
    struct Receiver;
    static void List(std::shared_ptr<Receiver> receiver, std::string directory, Finished finished);

    std::shared_ptr<Receiver> receiver_;
};

}  // namespace zorvane
