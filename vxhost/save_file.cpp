#include "vxhost/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vxhost {

namespace {

std::string Reason() {
    return std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The one place files are made: a new temporary file beside the target, open for writing, its
// name in path. -1 with errno set when it cannot be made.
int OpenTemporaryBeside(const std::string& target, std::string& path) {
    path = FolderOf(target) + "/." + NameOf(target) + ".saving-XXXXXX";
#ifdef _WIN32
    // Made by name with _wmktemp_s and _wopen (wide paths) where the wide-path file layer is.
    return -1;
#else
    return mkstemp(path.data());
#endif
}

// Puts the temporary file in the target's place in one step (on Windows the rename must replace
// an existing target, which std::filesystem::rename does there). False with errno set.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
#ifdef _WIN32
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    errno = error.value();
    return !error;
#else
    return std::rename(temporary.c_str(), target.c_str()) == 0;
#endif
}

// What new files get: read and write for everyone the umask allows.
unsigned NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

SafeFileWriter::SafeFileWriter(const std::string& target) : target_(target), shown_(target) {
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw SaveError("cannot save to " + shown_ + ": is a directory");
        mode_ = static_cast<unsigned>(info.st_mode) & 07777u;
        // Through a link the file linked to is replaced, and the link stays.
        if (char* real = realpath(target.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        Fail("cannot save to " + shown_);
    } else {
        mode_ = NewFileMode();
    }
    fd_ = OpenTemporaryBeside(target_, temporary_);
    if (fd_ < 0) Fail("cannot save to " + shown_ + ": cannot make a file in " + FolderOf(target_));
}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void SafeFileWriter::Fail(const std::string& what) const {
    throw SaveError(what + ": " + Reason());
}

void SafeFileWriter::Write(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("cannot save to " + shown_);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void SafeFileWriter::Commit() {
    const std::string what = "cannot save to " + shown_;
    if (fchmod(fd_, static_cast<mode_t>(mode_)) != 0) Fail(what);
    if (fsync(fd_) != 0) Fail(what);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(what);
    if (!ReplaceTarget(temporary_, target_)) Fail(what);
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

std::vector<std::string> SaveEstimateFile(const host::HostProject& project, const std::string& path,
                                          const SaveOptions& options) {
    SafeFileWriter file(path);
    std::vector<std::string> notes = WriteEstimate(project, file, options);
    file.Commit();
    return notes;
}

}  // namespace vxhost
