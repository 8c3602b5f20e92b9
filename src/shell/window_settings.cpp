#include "window_settings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace zorvane {

namespace {

// Folder names are bytes, not text: a name that is not valid UTF-8 must
// come back as it was, so they are stored as byte arrays.
constexpr auto kFolders = QLatin1StringView("folders");
constexpr auto kFolder = QLatin1StringView("folder");
constexpr auto kOutputFolder = QLatin1StringView("outputFolder");

// The bytes of a value the program wrote; anything else reads as none.
std::string BytesOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray) {
        return {};
    }
    const QByteArray bytes = value.toByteArray();
    return bytes.contains('\0') ? std::string() : bytes.toStdString();
}

FolderHistory Read(QSettings& settings) {
    std::vector<FolderRecord> records;
    // A size written by hand is believed only as far as the program writes.
    const int size = settings.beginReadArray(kFolders);
    for (int index = 0; index < std::min(size, int(FolderHistory::kRemembered)); ++index) {
        settings.setArrayIndex(index);
        records.push_back(
            {BytesOf(settings.value(kFolder)), BytesOf(settings.value(kOutputFolder))});
    }
    settings.endArray();
    return FolderHistory(records);
}

void Write(QSettings& settings, const FolderHistory& history) {
    settings.clear();
    settings.beginWriteArray(kFolders, int(history.records().size()));
    int index = 0;
    for (const FolderRecord& record : history.records()) {
        settings.setArrayIndex(index++);
        settings.setValue(kFolder, QByteArray::fromStdString(record.folder));
        if (!record.outputFolder.empty()) {
            settings.setValue(kOutputFolder, QByteArray::fromStdString(record.outputFolder));
        }
    }
    settings.endArray();
    settings.sync();
}

}  // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Melbrix/Zorvane.conf");
}

FolderHistory LoadFolderHistory() {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    return Read(settings);
}

void UpdateFolderHistory(const std::function<void(FolderHistory&)>& change) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    FolderHistory history = Read(settings);
    const std::vector<FolderRecord> before = history.records();
    change(history);
    if (history.records() != before) {
        Write(settings, history);
    }
}

}  // namespace zorvane
