// What the window tests share: a folder of quote files to work in, settings
// of their own, and stand-ins for the things a test must not really do:
// show a modal error box or a folder dialog, and start a browser.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "error_display.h"
#include "folder_dialog.h"
#include "links.h"

namespace zorvane::testing {

// A path as the program takes it: the file system's bytes.
inline std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Points XDG_CONFIG_HOME, where the window keeps its settings, at a fresh
// folder for as long as it lives, and back at the one before afterwards.
class ScratchSettings {
public:
    ScratchSettings()
        : previous_(qgetenv("XDG_CONFIG_HOME")),
          hadPrevious_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        if (!folder_.isValid()) {
            qFatal("no folder for the settings");
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()));
    }
    ~ScratchSettings() {
        if (hadPrevious_) {
            qputenv("XDG_CONFIG_HOME", previous_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

    QString path() const { return folder_.path(); }
    // Where the window's settings file lies under this folder.
    QString filePath() const { return folder_.path() + "/Melbrix/Zorvane.conf"; }

private:
    QByteArray previous_;
    bool hadPrevious_;
    QTemporaryDir folder_;
};

// Every window test, and every program a test starts, keeps its settings in
// a folder of the test's own, never in the user's: set before main runs.
inline const ScratchSettings kTestProcessSettings;

// A fresh folder that is the process's current directory while it lives,
// as the program's folder is the one it was started in.
class QuoteFolder {
public:
    QuoteFolder() : previous_(QDir::currentPath()) {
        QVERIFY(folder_.isValid());
        QDir::setCurrent(folder_.path());
    }
    ~QuoteFolder() { QDir::setCurrent(previous_); }
    QuoteFolder(const QuoteFolder&) = delete;
    QuoteFolder& operator=(const QuoteFolder&) = delete;

    QString path() const { return folder_.path(); }
    QString filePath(const QByteArray& name) const {
        return folder_.path() + '/' + QFile::decodeName(name);
    }

    void write(const QByteArray& name, const QByteArray& bytes) const {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The file's bytes, or a null array when there is no such file.
    QByteArray read(const QByteArray& name) const {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool has(const QByteArray& name) const { return QFile::exists(filePath(name)); }

    QStringList names() const {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    QString previous_;
    QTemporaryDir folder_;
};

// Collects the messages the error display would have shown, and the
// detail below each.
class ErrorRecorder {
public:
    ErrorRecorder()
        : previous_(
              ReplaceErrorDisplay([this](QWidget*, const QString& message, const QString& detail) {
                  messages.append(message);
                  details.append(detail);
              })) {}
    ~ErrorRecorder() { ReplaceErrorDisplay(previous_); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    QStringList messages;
    QStringList details;

private:
    ErrorDisplay previous_;
};

// Collects the addresses that would have been opened.
class LinkRecorder {
public:
    LinkRecorder()
        : previous_(ReplaceLinkOpener([this](const QUrl& url) { opened.append(url); })) {}
    ~LinkRecorder() { ReplaceLinkOpener(previous_); }
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    QList<QUrl> opened;

private:
    LinkOpener previous_;
};

// Answers the folder dialog in place of a user.
class FolderDialogAnswer {
public:
    explicit FolderDialogAnswer(std::optional<std::string> answer)
        : previous_(ReplaceFolderDialog(
              [this, answer](QWidget* parent, const QString& caption, const std::string& current) {
                  parents.append(parent);
                  captions.append(caption);
                  startedAt.append(QFile::decodeName(QByteArray::fromStdString(current)));
                  return answer;
              })) {}
    ~FolderDialogAnswer() { ReplaceFolderDialog(previous_); }
    FolderDialogAnswer(const FolderDialogAnswer&) = delete;
    FolderDialogAnswer& operator=(const FolderDialogAnswer&) = delete;

    QList<QWidget*> parents;
    QStringList captions;
    QStringList startedAt;

private:
    FolderDialog previous_;
};

inline QByteArray CrLfLines(std::initializer_list<const char*> lines) {
    QByteArray bytes;
    for (const char* line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// A good six-column quote file of one day.
inline QByteArray OneDayQuotes() {
    return CrLfLines(
        {"Date,Open,High,Low,Close,Volume", "2001-03-15,12.50,13.00,12.10,12.80,10500"});
}

}  // namespace zorvane::testing
