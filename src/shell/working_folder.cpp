#include "working_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QMimeData>

#include "conversion_error.h"
#include "quote_listing.h"

namespace zorvane {

namespace {

constexpr std::string_view kQuoteExtension = ".AQH";
constexpr std::string_view kLocalFileScheme = "file://";

bool IsDirectory(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsQuoteFileName(const std::string& path) {
    const std::string upper = UpperCaseAscii(path);
    return upper.size() >= kQuoteExtension.size() &&
           upper.compare(upper.size() - kQuoteExtension.size(), std::string::npos,
                         kQuoteExtension) == 0;
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    const std::string base = StartFolder();
    return base.empty() ? path : base + '/' + path;
}

// "/a/./b/../c/" reads "/a/c": the path as the user would write it.
std::string Tidy(const std::string& path) {
    std::string tidy = std::filesystem::path(path).lexically_normal().native();
    if (tidy.size() > 1 && tidy.back() == '/') {
        tidy.pop_back();
    }
    return tidy;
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
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string FolderFor(const std::string& path) {
    const std::string absolute = Tidy(Absolute(path));
    if (IsQuoteFileName(absolute) && !IsDirectory(absolute)) {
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
        if (path && (IsDirectory(*path) || IsQuoteFileName(*path))) {
            return FolderFor(*path);
        }
    }
    return std::nullopt;
}

void CheckFolder(const std::string& folder) {
    DIR* handle = ::opendir(folder.c_str());
    if (handle == nullptr) {
        throw ConversionError(FolderErrorMessage(folder, errno));
    }
    ::closedir(handle);
}

std::string FolderErrorMessage(const std::string& folder, int errorNumber) {
    const std::string named = folder.empty() ? "" : " \"" + folder + "\"";
    return "Zorvane`s directory" + named + " cannot be opened: " + IoErrorText(errorNumber);
}

}  // namespace zorvane
