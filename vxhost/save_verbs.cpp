/*
 * Settles which file an estimate is saved to, writes it, and tells whether the project has changed
 * since. Save and MayEnd both take the path from DefaultFile, and MayEnd saves by calling Save, so
 * the prompt and the save verb print the same lines. With tracking on, saved_ holds the digest
 * from construction or the last successful save, and Unsaved compares a fresh one with it.
 */
#include "vxhost/save_verbs.h"

#include <sys/stat.h>

#include "vxhost/lineedit.h"
#include "vxhost/save_file.h"
#include "vxhost/session.h"

namespace vxhost {

Saving::Saving(host::HostProject& project, std::string source, std::string target,
               SaveOptions options, bool trackChanges)
    : project_(project),
      source_(std::move(source)),
      target_(std::move(target)),
      options_(options),
      tracking_(trackChanges) {
    if (tracking_) saved_ = EstimateDigest(project_, options_);
}

std::string Saving::DefaultFile(const Session& session) const {
    if (!target_.empty()) return target_;
    // At the prompt the estimate's own file; a session file writes its input only when asked.
    return session.Interactive() ? source_ : std::string();
}

void Saving::Save(Session& session, const std::string& file) {
    const std::string path = file.empty() ? DefaultFile(session) : file;
    if (path.empty())
        throw SessionError(source_.empty() || session.Interactive()
                               ? "save: name the file to save to (save <file>)"
                               : "save: name the file to save to (save <file>); a session writes "
                                 "its estimate back only with --in-place, or to --save FILE");
    // The notes are printed once SaveEstimateFile has returned, so the file is already in place by
    // then. A SaveError becomes a SessionError, the one type MayEnd catches.
    try {
        for (const std::string& note : SaveEstimateFile(project_, path, options_))
            session.Out() << "  note: " << note << "\n";
    } catch (const SaveError& e) {
        throw SessionError(std::string("save: ") + e.what());
    }
    session.Out() << "  saved to " << path << "\n";
    // A failed save has thrown before this line, so its changes still count as unsaved.
    if (tracking_) saved_ = EstimateDigest(project_, options_);
}

bool Saving::Unsaved() const {
    // The digest is worked out anew on each call; an edit that is undone by hand gives the old
    // digest again and needs no saving.
    return tracking_ && EstimateDigest(project_, options_) != saved_;
}

bool Saving::MayEnd(Session& session, LineSource& source) {
    const std::string file = DefaultFile(session);
    // Without a default file the session ends unasked, even with changes. That test comes first
    // and spares the digest.
    if (file.empty() || !Unsaved()) return true;
    std::ostream& out = session.Out();
    while (true) {
        out.flush();
        std::string answer;
        // End of input counts as "no"; asking again would loop forever.
        if (!source.Read("save the changes to " + file + " (yes/no/cancel)? ", answer, false)) {
            out << "\n  not saved\n";
            return true;
        }
        if (answer == "no" || answer == "n") {
            out << "  not saved\n";
            return true;
        }
        if (answer == "cancel" || answer == "c") return false;
        // Any other word, an empty line or "Yes" with a capital included, asks again.
        if (answer != "yes" && answer != "y") continue;
        try {
            Save(session, "");
            return true;
        } catch (const SessionError& e) {
            out << "error: " << e.what() << "\n";
            // After a failed save the session goes on, so the edits are still there to be saved
            // elsewhere.
            return false;
        }
    }
}

void SaveStep(Session& session, const Step& step) {
    Saving* saving = session.GetSaving();
    if (!saving) throw SessionError("save: this session has no estimate file to save");
    saving->Save(session, step.ArgCount() == 1 ? step.Arg(0) : std::string());
}

std::string SaveTargetOf(const std::string& estimate, const std::string& save, bool inPlace) {
    // With both options given, --in-place wins.
    return inPlace ? estimate : save;
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    // A file that does not exist yet has no inode, so the names are compared as written. Otherwise
    // device and inode decide, and "a.json" and "./a.json" count as one file.
    if (stat(a.c_str(), &x) != 0 || stat(b.c_str(), &y) != 0) return a == b;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

std::string SaveOptionFault(const std::string& estimate, const std::string& save, bool inPlace) {
    if (inPlace && estimate.empty())
        return "--in-place: the bundled sample is not written; --save FILE names a file";
    if (!save.empty() && !estimate.empty() && SameFile(save, estimate))
        return "--save: " + save + " is the estimate itself; --in-place writes back to it";
    return "";
}

}  // namespace vxhost
