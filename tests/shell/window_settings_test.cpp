// The settings file: where it lies, that folder names of any bytes come
// back as they were, and that a file the program cannot make sense of is
// taken for no settings at all.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include "shell_fixtures.h"
#include "window_settings.h"

using zorvane::FolderHistory;
using zorvane::FolderRecord;
using zorvane::LoadFolderHistory;
using zorvane::UpdateFolderHistory;
using zorvane::testing::ScratchSettings;

namespace {

void Store(const std::vector<FolderRecord>& records) {
    UpdateFolderHistory([&](FolderHistory& history) { history = FolderHistory(records); });
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Where the desktop looks for a program's settings, under the
    // organisation's name.
    void theFileLiesInTheConfigFolder() {
        ScratchSettings settings;
        Store({{"/a", "/b"}});
        QVERIFY(QFile::exists(settings.path() + "/Melbrix/Zorvane.conf"));
        QCOMPARE(zorvane::SettingsFilePath(), settings.path() + "/Melbrix/Zorvane.conf");
    }

    // Names that are no UTF-8, and the characters the file's own syntax
    // uses, come back byte for byte.
    void folderNamesComeBackByteForByte() {
        ScratchSettings settings;
        const std::vector<FolderRecord> records = {
            {"/home/ann/caf\xe9", "/out/\xff\xfe"},
            {"/a, b; c = \"d\" \\e [f] #g", "/@ByteArray(x)"},
            {"/line\nbreak\r\t", "/%41%"},
            {"/home/ann/caf\xc3\xa9", ""},
        };
        Store(records);
        QCOMPARE(LoadFolderHistory().records(), records);
        // Also once the file has been read and written again.
        UpdateFolderHistory([](FolderHistory& history) { history.visit("/new"); });
        std::vector<FolderRecord> expected = records;
        expected.insert(expected.begin(), {"/new", ""});
        QCOMPARE(LoadFolderHistory().records(), expected);
    }

    void aFileItCannotMakeSenseOfIsNoSettings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("binary junk") << QByteArray("\x00\xff\x13[\n=\x01\n\x7f", 9);
        QTest::newRow("an unclosed group") << QByteArray("[folders\n1\\folder=/a\nsize=1\n");
        QTest::newRow("text where bytes belong")
            << QByteArray("[folders]\n1\\folder=/a\n1\\outputFolder=/b\nsize=1\n");
        QTest::newRow("a number where bytes belong")
            << QByteArray("[folders]\n1\\folder=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nsize=1\n");
        QTest::newRow("a size beyond belief") << QByteArray("[folders]\nsize=2147483647\n");
        QTest::newRow("a NUL in a name")
            << QByteArray("[folders]\n1\\folder=@ByteArray(/a\\0b)\nsize=1\n");
    }

    // Whatever is there, the program starts with its defaults, and the next
    // folder the user works on is kept again.
    void aFileItCannotMakeSenseOfIsNoSettings() {
        QFETCH(QByteArray, content);
        ScratchSettings settings;
        WriteFile(settings.filePath(), content);
        QVERIFY(LoadFolderHistory().records().empty());

        UpdateFolderHistory([](FolderHistory& history) { history.setOutputFolder("/a", "/b"); });
        QCOMPARE(LoadFolderHistory().records(), (std::vector<FolderRecord>{{"/a", "/b"}}));
    }

    void aFileItCannotReadIsNoSettings_data() {
        QTest::addColumn<bool>("aFolder");
        QTest::newRow("a folder in its place") << true;
        QTest::newRow("no read permission") << false;
    }

    void aFileItCannotReadIsNoSettings() {
        QFETCH(bool, aFolder);
        ScratchSettings settings;
        Store({{"/a", "/b"}});
        if (aFolder) {
            QVERIFY(QFile::remove(settings.filePath()));
            QVERIFY(QDir().mkpath(settings.filePath()));
        } else {
            if (::geteuid() == 0) {
                QSKIP("root reads every file");
            }
            QVERIFY(QFile::setPermissions(settings.filePath(), QFile::WriteOwner));
        }
        QVERIFY(LoadFolderHistory().records().empty());
        // Nor does keeping a folder fail aloud.
        UpdateFolderHistory([](FolderHistory& history) { history.visit("/c"); });
    }
};

QTEST_GUILESS_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
