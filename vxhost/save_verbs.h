// Saving in a session: the save verb, the file a session saves to, and the question at the prompt
// when an interactive session ends with changes not saved.
#pragma once

#include <cstdint>
#include <string>

#include "vxhost/estimate_save.h"

namespace host {
struct HostProject;
}

namespace vxhost {

class LineSource;
class Session;
struct Step;

class Saving {
public:
    // source: the file the estimate came from ("" for the bundled sample, which is never
    // written); target: where save without a file writes ("" when nothing is named: then an
    // interactive session writes back to its source, a session file names its file). With
    // trackChanges the project as it is now counts as saved (a digest of its text is kept).
    Saving(host::HostProject& project, std::string source, std::string target, SaveOptions options,
           bool trackChanges);

    // Writes the estimate to the file ("" the default one); prints where, and what the file
    // could not hold as notes. SessionError with the reason when it cannot be written or no file
    // is named.
    void Save(Session& session, const std::string& file);
    // Where save without a file writes; "" when a file must be named.
    std::string DefaultFile(const Session& session) const;
    // Whether the project differs from what was loaded or last saved (with trackChanges).
    bool Unsaved() const;
    // At the end of an interactive session with changes not saved: asks whether to save them
    // (yes, no, cancel). False to go on with the session.
    bool MayEnd(Session& session, LineSource& source);

private:
    host::HostProject& project_;
    std::string source_;
    std::string target_;
    SaveOptions options_;
    bool tracking_;
    std::uint64_t saved_ = 0;
};

// The save verb: save [<file>].
void SaveStep(Session& session, const Step& step);

// The file a run saves to when its session ends: --save FILE, the estimate with --in-place, ""
// for none. estimate "" is the bundled sample.
std::string SaveTargetOf(const std::string& estimate, const std::string& save, bool inPlace);
// Why a run cannot save as asked ("" when it can): --in-place on the bundled sample, --save
// naming the estimate itself without --in-place.
std::string SaveOptionFault(const std::string& estimate, const std::string& save, bool inPlace);

}  // namespace vxhost
