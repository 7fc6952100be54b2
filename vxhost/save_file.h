// Saving a file safely: the text goes into a temporary file beside the target, is flushed to
// disk, and only then is renamed over the target, so that an interrupted or failing save leaves
// the target as it was (never half-written or empty). The target's permissions are kept.
#pragma once

#include <string>
#include <vector>

#include "vxhost/estimate_save.h"

namespace host {
struct HostProject;
}

namespace vxhost {

// A file being written in place of a target. Every failure is a SaveError naming the file and
// the system's reason; the temporary file goes away with the writer unless committed.
class SafeFileWriter : public TextSink {
public:
    explicit SafeFileWriter(const std::string& target);
    ~SafeFileWriter() override;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void Write(const char* data, size_t size) override;
    // Flushes the text to disk and puts it in the target's place.
    void Commit();

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string target_;  // the file written in the end (a link's own file)
    std::string shown_;   // the name the messages give
    std::string temporary_;
    int fd_ = -1;
    unsigned mode_ = 0;
};

// Saves the project's estimate to the file; the notes of WriteEstimate. SaveError.
std::vector<std::string> SaveEstimateFile(const host::HostProject& project, const std::string& path,
                                          const SaveOptions& options);

}  // namespace vxhost
