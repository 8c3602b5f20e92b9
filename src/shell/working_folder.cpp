#include "working_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <QByteArray>
#include <QList>
#include <QMimeData>

#include "directory.h"
#include "io_error.h"
#include "path_walk.h"
#include "quote_listing.h"

namespace zorvane {

namespace {

constexpr std::string_view kLocalFileScheme = "file://";

// The path with every link resolved as the system resolves it, so that
// "link/.." means the folder above the link's target, as it does to every
// other program. A path that does not resolve is kept to be reported, tidied
// as the user would write it: "/a/./b/../c/" reads "/a/c".
std::string Resolved(const std::string& path) {
    try {
        return ResolveDirectory(path);
    } catch (const IoError&) {
        std::string tidy = std::filesystem::path(AbsolutePath(path)).lexically_normal().native();
        if (tidy.size() > 1 && tidy.back() == '/') {
            tidy.pop_back();
        }
        return tidy;
    }
}

std::string ParentOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The local path of one line of a text/uri-list, its bytes percent-decoded
// exactly, so that a name that is not valid UTF-8 survives the drop.
std::optional<std::string> LocalPathOf(const QByteArray& uri) {
    if (!uri.startsWith(kLocalFileScheme.data())) {
        return std::nullopt;
    }
    const QByteArray rest = uri.mid(qsizetype(kLocalFileScheme.size()));
    const qsizetype pathStart = rest.indexOf('/');
    const QByteArray host = rest.left(pathStart);
    if (pathStart < 0 || !(host.isEmpty() || host == "localhost")) {
        return std::nullopt;
    }
    return QByteArray::fromPercentEncoding(rest.mid(pathStart)).toStdString();
}

}  // namespace

std::string StartFolder() {
    return WorkingFolder();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) : StartFolder();
}

bool FolderExists(const std::string& path) {
    const int fd = OpenPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::string FolderFor(const std::string& path) {
    const std::string absolute = Resolved(path);
    if (IsQuoteFileName(absolute) && !FolderExists(absolute)) {
        return ParentOf(absolute);
    }
    return absolute;
}

std::optional<std::string> DroppedFolder(const QMimeData& data) {
    for (QByteArray line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const std::optional<std::string> path = LocalPathOf(line);
        if (path && (FolderExists(*path) || IsQuoteFileName(*path))) {
            return FolderFor(*path);
        }
    }
    return std::nullopt;
}

void CheckFolder(const std::string& folder) {
    const int fd = OpenPath(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw IoError(FolderErrorMessage(folder, errno));
    }
    ::close(fd);
}

std::string FolderErrorMessage(const std::string& folder, int errorNumber) {
    const std::string named = folder.empty() ? "" : " \"" + folder + "\"";
    return "Zorvane`s directory" + named + " cannot be opened: " + IoErrorText(errorNumber);
}

}  // namespace zorvane
