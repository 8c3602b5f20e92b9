#include "atomic_output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "file_system.h"
#include "io_error.h"
#include "security_attributes.h"

namespace zorvane {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr uint64_t kWritebackStep = 8 << 20;
// A first write this large says the output, and likely the file it
// replaces, is large.
constexpr uint64_t kLargeFirstWrite = 512 << 10;

// Short enough to stay a valid name next to the longest output name.
std::string TemporaryName() {
    static std::mt19937_64 generator{std::random_device{}() ^ uint64_t(::getpid())};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".zorvane-";
    for (int i = 0; i < 10; ++i) {
        name.push_back(kDigits[generator() % (sizeof kDigits - 1)]);
    }
    return name;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(const OutputFolder& folder, std::string name,
                                   uint64_t expectedSize)
    : folder_(folder), name_(std::move(name)), expectedSize_(expectedSize) {}

AtomicOutputFile::~AtomicOutputFile() {
    discard();
}

void AtomicOutputFile::open() {
    refuseFolderThatKeepsNames();
    fd_ = CurrentFileSystem().openAt(folder_.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        anonymous_ = true;
        return;
    }
    // File systems and kernels without unnamed files say so in these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        ThrowIoError();
    }
    openNamedTemporary();
}

void AtomicOutputFile::openNamedTemporary() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        // Known to the signal handler before it exists: whichever thread a
        // signal stops, the name is never present and unknown.
        removedOnSignal_ = TemporaryOnSignal(folder_.fd(), name.c_str());
        fd_ = CurrentFileSystem().openAt(folder_.fd(), name.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryName_ = std::move(name);
            return;
        }
        removedOnSignal_ = {};
        if (errno != EEXIST) {
            ThrowIoError();
        }
    }
    ThrowIoError(EEXIST);
}

// An append-only folder takes a new name but gives none up again, and an
// immutable one takes none: the rename would fail and leave the temporary
// for good, so neither is given one. Refused before the first byte, so no
// file's conversion is written only to be thrown away.
void AtomicOutputFile::refuseFolderThatKeepsNames() const {
    if (folder_.keepsNames()) {
        ThrowIoError(EPERM);
    }
}

void AtomicOutputFile::linkUnderTemporaryName() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        removedOnSignal_ = TemporaryOnSignal(folder_.fd(), name.c_str());
        if (CurrentFileSystem().linkOpenFile(fd_, folder_.fd(), name.c_str()) == 0) {
            temporaryName_ = std::move(name);
            return;
        }
        removedOnSignal_ = {};
        if (errno != EEXIST) {
            ThrowIoError();
        }
    }
    ThrowIoError(EEXIST);
}

void AtomicOutputFile::write(const char* data, size_t size) {
    if (fd_ < 0) {
        open();
        if (size >= kLargeFirstWrite) {
            prepareForLargeOutput();
        }
    }
    while (size > 0) {
        const ssize_t written = CurrentFileSystem().write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIoError();
        }
        data += written;
        size -= size_t(written);
        written_ += uint64_t(written);
    }
    startWriteback();
}

// The file system writes a replacing file out when it is renamed into
// place, and the rename waits for that. Starting the writeback as the bytes
// come spreads that work over the conversion instead.
void AtomicOutputFile::startWriteback() {
    if (written_ - writebackStarted_ >= kWritebackStep) {
        ::sync_file_range(fd_, off_t(writebackStarted_), off_t(written_ - writebackStarted_),
                          SYNC_FILE_RANGE_WRITE);
        dropCachedPagesOfTheFileToReplace(writebackStarted_, written_);
        writebackStarted_ = written_;
    }
}

void AtomicOutputFile::prepareForLargeOutput() {
    const uint64_t replacedSize = openFileToReplace();
    reserveBlocks(std::max(expectedSize_, replacedSize));
}

// Replacing a file frees its pages in the page cache, and the rename waits
// for that: for a large file, as long as it takes to write a good part of
// it. Its clean pages are dropped instead as the output is written, a step
// at a time, on the thread that writes while the other converts: dropped at
// once, they held up the first writes, and the converter with them. The
// file itself is left as it is until the rename, and stays if the
// conversion fails. Returns the size of the file to replace, 0 if none.
uint64_t AtomicOutputFile::openFileToReplace() {
    FileSystem& fileSystem = CurrentFileSystem();
    struct stat existing;
    if (fileSystem.statusAt(folder_.fd(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(existing.st_mode)) {
        return 0;
    }
    if (uint64_t(existing.st_size) >= kLargeFirstWrite) {
        // Not followed, and not waited for, should it have been swapped for
        // a link or a FIFO since.
        replacedFd_ =
            fileSystem.openAt(folder_.fd(), name_.c_str(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    }
    return uint64_t(existing.st_size);
}

// Taken a writeback step at a time, a large file's blocks cost ext4 a split
// and a merge of the file's extents as each step's writes completed, with
// the file's block map locked, and the writes of later steps waited for
// that. Taken in one piece before the first write,
// they leave nothing to rearrange but the boundary between written and
// unwritten. tmpfs would fill the range with zeroed pages at once instead.
void AtomicOutputFile::reserveBlocks(uint64_t size) {
    struct statfs fileSystem;
    if (size == 0 || ::fstatfs(fd_, &fileSystem) != 0 || fileSystem.f_type == TMPFS_MAGIC) {
        return;
    }
    // Past the end, so that the file's size stays what was written. Without
    // the reservation the output is written all the same, but a file system
    // short of space may have taken part of the range before it failed.
    ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    reserved_ = size;
}

// The same range of the file to replace as the output's writeback step.
void AtomicOutputFile::dropCachedPagesOfTheFileToReplace(uint64_t from, uint64_t upTo) {
    if (replacedFd_ >= 0) {
        ::posix_fadvise(replacedFd_, off_t(from), off_t(upTo - from), POSIX_FADV_DONTNEED);
    }
}

// Before the rename: with the file held open, the rename would leave the
// freeing of it to the close.
void AtomicOutputFile::closeFileToReplace() noexcept {
    if (replacedFd_ >= 0) {
        CurrentFileSystem().close(replacedFd_);
        replacedFd_ = -1;
    }
}

void AtomicOutputFile::truncate(uint64_t size) {
    if (fd_ < 0) {
        open();
    }
    if (CurrentFileSystem().truncate(fd_, off_t(size)) != 0 ||
        ::lseek(fd_, off_t(size), SEEK_SET) < 0) {
        ThrowIoError();
    }
    written_ = size;
    writebackStarted_ = std::min(writebackStarted_, size);
}

void AtomicOutputFile::commit() {
    if (fd_ < 0) {
        open();
    }
    FileSystem& fileSystem = CurrentFileSystem();
    struct stat existing;
    if (fileSystem.statusAt(folder_.fd(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            ThrowIoError(EISDIR);
        }
        if (S_ISREG(existing.st_mode)) {
            takeOverFrom(existing);
        }
    } else if (errno != ENOENT) {
        ThrowIoError();
    }
    // Blocks reserved past the end would stay with the file. Should this
    // fail, the bytes are all there and only that space stays taken.
    if (reserved_ > written_) {
        fileSystem.truncate(fd_, off_t(written_));
    }
    if (anonymous_) {
        linkUnderTemporaryName();
    }
    closeFileToReplace();
    const int closed = fileSystem.close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        ThrowIoError();
    }
    if (fileSystem.renameAt(folder_.fd(), temporaryName_.c_str(), folder_.fd(), name_.c_str()) !=
        0) {
        ThrowIoError();
    }
    removedOnSignal_ = {};
    temporaryName_.clear();
}

// Renaming over a file needs only the directory's permission, so the file's
// own is checked here: what its owner has kept from this user stays.
void AtomicOutputFile::takeOverFrom(const struct stat& existing) {
    FileSystem& fileSystem = CurrentFileSystem();
    if ((existing.st_mode & 0222) == 0) {
        ThrowIoError(EACCES);
    }
    if (fileSystem.accessAt(folder_.fd(), name_.c_str(), W_OK) != 0) {
        ThrowIoError();
    }
    // A user replacing his own output mostly finds owner, group and mode as
    // they should be: one look instead of two changes, which pays for the
    // look at the attributes below.
    struct stat own;
    if (fileSystem.status(fd_, &own) != 0) {
        ThrowIoError();
    }
    // An ordinary user may not give files away, and his own are his already.
    if ((own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) &&
        fileSystem.changeOwner(fd_, existing.st_uid, existing.st_gid) != 0 && errno != EPERM) {
        ThrowIoError();
    }
    // After the owner: a change of owner clears the set-ID bits. The new
    // file has none, so the change leaves its mode as it was looked at.
    if ((own.st_mode & 07777) != (existing.st_mode & 0777) &&
        fileSystem.changeMode(fd_, existing.st_mode & 0777) != 0) {
        ThrowIoError();
    }
    // After the mode, which on a file with an access control list sets its
    // mask: the list carried over brings its own.
    TakeOverSecurityAttributes(folder_.fd(), name_.c_str(), fd_, folder_.givesAccessControlList());
}

void AtomicOutputFile::discard() noexcept {
    closeFileToReplace();
    FileSystem& fileSystem = CurrentFileSystem();
    if (fd_ >= 0) {
        fileSystem.close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        fileSystem.unlinkAt(folder_.fd(), temporaryName_.c_str());
        temporaryName_.clear();
    }
    removedOnSignal_ = {};
}

}  // namespace zorvane
