#include "vxhost/save_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "vxhost/input_file.h"

namespace vxhost {

namespace {

#ifndef _WIN32
std::string Reason() {
    return std::strerror(errno);
}
#endif

// Where the last folder separator of a path is ('\\' too on Windows), npos for none.
size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

std::string FolderOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryNameBeside(const std::string& target) {
    return FolderOf(target) + "/." + NameOf(target) + ".saving-";
}

#ifndef _WIN32
// The one place files are made: a new temporary file beside the target, open for writing, its
// name in path. -1 with errno set when it cannot be made.
int OpenTemporaryBeside(const std::string& target, std::string& path) {
    path = TemporaryNameBeside(target) + "XXXXXX";
    return mkstemp(path.data());
}

// Puts the temporary file in the target's place in one step. False with errno set.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

// What new files get: read and write for everyone the umask allows.
unsigned NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}
#endif

}  // namespace

#ifdef _WIN32
// Windows: the same steps through the system's wide-path calls; the target's attributes stand
// for its permissions.

namespace {

std::string SystemReason() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

}  // namespace

SafeFileWriter::SafeFileWriter(const std::string& target) : target_(target), shown_(target) {
    const std::filesystem::path path = FilePath(target);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw SaveError("cannot save to " + shown_ + ": is a directory");
        mode_ = attributes;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        Fail("cannot save to " + shown_);
    }
    const std::string base = TemporaryNameBeside(target_) + std::to_string(GetCurrentProcessId());
    for (int n = 0; n < 100 && handle_ == nullptr; ++n) {
        temporary_ = base + "-" + std::to_string(n);
        HANDLE h = CreateFileW(FilePath(temporary_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            handle_ = h;
        else if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle_ == nullptr) {
        temporary_.clear();
        Fail("cannot save to " + shown_ + ": cannot make a file in " + FolderOf(target_));
    }
}

SafeFileWriter::~SafeFileWriter() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    if (!temporary_.empty()) DeleteFileW(FilePath(temporary_).c_str());
}

void SafeFileWriter::Fail(const std::string& what) const {
    throw SaveError(what + ": " + SystemReason());
}

void SafeFileWriter::Write(const char* data, size_t size) {
    while (size > 0) {
        const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), data, piece, &written, nullptr))
            Fail("cannot save to " + shown_);
        data += written;
        size -= written;
    }
}

void SafeFileWriter::Commit() {
    const std::string what = "cannot save to " + shown_;
    if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) Fail(what);
    HANDLE h = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    if (!CloseHandle(h)) Fail(what);
    if (!MoveFileExW(FilePath(temporary_).c_str(), FilePath(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(what);
    temporary_.clear();
    if (mode_ != 0) SetFileAttributesW(FilePath(target_).c_str(), mode_);
}

#else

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

#endif

std::vector<std::string> SaveEstimateFile(const host::HostProject& project, const std::string& path,
                                          const SaveOptions& options) {
    SafeFileWriter file(path);
    std::vector<std::string> notes = WriteEstimate(project, file, options);
    file.Commit();
    return notes;
}

}  // namespace vxhost
