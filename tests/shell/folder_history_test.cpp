// The recent folders and their output folders, without a window: which
// folders are offered and in what order, and what a stored list that was
// edited by hand leaves.
#include <set>
#include <string>
#include <vector>

#include <QtTest>

#include "folder_history.h"

using zorvane::FolderHistory;
using zorvane::FolderRecord;

namespace {

std::vector<std::string> Folders(const FolderHistory& history) {
    std::vector<std::string> folders;
    for (const FolderRecord& record : history.records()) {
        folders.push_back(record.folder);
    }
    return folders;
}

std::string Numbered(size_t number) {
    return "/q/" + std::to_string(number);
}

}  // namespace

class FolderHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void theNewestComesFirstAndOnlyOnce() {
        FolderHistory history;
        for (const char* folder : {"/a", "/b", "/c", "/a"}) {
            history.visit(folder);
        }
        QCOMPARE(Folders(history), (std::vector<std::string>{"/a", "/c", "/b"}));
        QCOMPARE(history.lastFolder(), std::string("/a"));
        QCOMPARE(FolderHistory().lastFolder(), std::string());
    }

    // Each folder keeps the output folder chosen for it, also when it moves
    // up again, and choosing one makes the folder the newest.
    void eachFolderKeepsItsOwnOutputFolder() {
        FolderHistory history;
        history.setOutputFolder("/a", "/out/a");
        history.visit("/b");
        history.setOutputFolder("/c", "/out/c");
        history.visit("/a");
        QCOMPARE(history.outputFolderFor("/a"), std::string("/out/a"));
        QCOMPARE(history.outputFolderFor("/b"), std::string());
        QCOMPARE(history.outputFolderFor("/c"), std::string("/out/c"));
        QCOMPARE(history.outputFolderFor("/never"), std::string());

        history.setOutputFolder("/b", "/out/b");
        QCOMPARE(Folders(history), (std::vector<std::string>{"/b", "/a", "/c"}));
        history.setOutputFolder("/a", {});
        QCOMPARE(history.outputFolderFor("/a"), std::string());
    }

    // The oldest goes, with its output folder, once the list is full.
    void theOldestIsForgottenWhenTheListIsFull() {
        FolderHistory history;
        history.setOutputFolder(Numbered(0), "/out/0");
        for (size_t number = 1; number < FolderHistory::kRemembered; ++number) {
            history.visit(Numbered(number));
        }
        QCOMPARE(history.records().size(), FolderHistory::kRemembered);
        QCOMPARE(history.outputFolderFor(Numbered(0)), std::string("/out/0"));
        history.visit("/new");
        QCOMPARE(history.records().size(), FolderHistory::kRemembered);
        QCOMPARE(history.records().back().folder, Numbered(1));
        QCOMPARE(history.outputFolderFor(Numbered(0)), std::string());
    }

    // Offered: the newest few, without the folder worked on and without
    // those that are not there now.
    void offersTheNewestThatAreThereButNotTheCurrentOne() {
        FolderHistory history;
        for (size_t number = 20; number-- > 0;) {
            history.visit(Numbered(number));
        }
        const std::set<std::string> gone = {Numbered(1), Numbered(4)};
        const auto exists = [&](const std::string& folder) { return !gone.contains(folder); };
        const std::vector<std::string> expected = {Numbered(2), Numbered(3), Numbered(5),
                                                   Numbered(6), Numbered(7), Numbered(8),
                                                   Numbered(9), Numbered(10)};
        QCOMPARE(expected.size(), FolderHistory::kOffered);
        QCOMPARE(history.offered(Numbered(0), exists), expected);
        QVERIFY(FolderHistory().offered("/a", exists).empty());
    }

    // A stored list may have been edited by hand: a relative or empty
    // folder, a repeat and a relative output folder are dropped, and no
    // more than the program keeps is read.
    void aStoredListKeepsOnlyWhatTheProgramWouldHaveWritten() {
        std::vector<FolderRecord> stored = {{"/a", "/out"},   {"relative", "/x"}, {"", "/y"},
                                            {"/a", "/other"}, {"/b", "out"},      {"/c", ""}};
        for (size_t number = 0; number < 2 * FolderHistory::kRemembered; ++number) {
            stored.push_back({Numbered(number), {}});
        }
        const FolderHistory history(stored);
        QCOMPARE(history.records().size(), FolderHistory::kRemembered);
        const std::vector<std::string> folders = Folders(history);
        QCOMPARE(std::vector<std::string>(folders.begin(), folders.begin() + 4),
                 (std::vector<std::string>{"/a", "/b", "/c", Numbered(0)}));
        QCOMPARE(history.outputFolderFor("/a"), std::string("/out"));
        QCOMPARE(history.outputFolderFor("/b"), std::string());
    }
};

QTEST_GUILESS_MAIN(FolderHistoryTest)
#include "folder_history_test.moc"
