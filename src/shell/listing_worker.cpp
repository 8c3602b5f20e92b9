#include "listing_worker.h"

#include <mutex>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "quote_listing.h"

namespace zorvane {

namespace {

// The views as ShowFiles reports to them, noted for the window.
class NotedViews final : public ListingViews {
public:
    explicit NotedViews(ListingWorker::Listing& listing) : listing_(listing) {}

    void setEntries(const std::vector<QuoteEntry>& entries) override { listing_.entries = entries; }
    void setFileCount(const std::string& text) override { listing_.fileCount = text; }
    void enableConvert() override { listing_.convertEnabled = true; }

private:
    ListingWorker::Listing& listing_;
};

}  // namespace

// Shared by the worker and the listing's thread, which may outlive it.
struct ListingWorker::Receiver {
    std::mutex mutex;
    QObject* object;  // null once the worker is gone; set on its thread only
    bool running = false;
};

ListingWorker::ListingWorker(QObject& receiver) : receiver_(std::make_shared<Receiver>()) {
    receiver_->object = &receiver;
}

ListingWorker::~ListingWorker() {
    const std::lock_guard lock(receiver_->mutex);
    receiver_->object = nullptr;
}

void ListingWorker::start(std::string directory, Finished finished) {
    if (receiver_->running) {
        return;
    }
    // Detached: the window never waits for the listing, not even to end.
    std::thread(&ListingWorker::List, receiver_, std::move(directory), std::move(finished))
        .detach();
    receiver_->running = true;
}

bool ListingWorker::running() const {
    return receiver_->running;
}

void ListingWorker::List(std::shared_ptr<Receiver> receiver, std::string directory,
                         Finished finished) {
    if (const std::lock_guard lock(receiver->mutex); receiver->object == nullptr) {
        return;  // the program ended before the listing began
    }
    Listing listing;
    try {
        NotedViews views(listing);
        ShowFiles(directory, views);
    } catch (...) {
        // Anything thrown, a foreign exception too, ends here as the error
        // object: its text is made where every command's is, in the window.
        listing.error = CurrentExceptionAsIoError();
    }
    const std::lock_guard lock(receiver->mutex);
    if (receiver->object == nullptr) {
        return;
    }
    // Posted while the receiver is known to live; should it go before the
    // call is handled, Qt drops the call with it.
    QMetaObject::invokeMethod(
        receiver->object,
        [receiver, finished = std::move(finished), listing = std::move(listing)]() mutable {
            if (receiver->object != nullptr) {
                receiver->running = false;
                finished(std::move(listing));
            }
        },
        Qt::QueuedConnection);
}

}  // namespace zorvane
