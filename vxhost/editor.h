// The estimate editor behind `vxhost serve`: a session of the host program that runs on a thread
// of its own and takes its steps from requests. Each request names an edit (a cell, a delete, a
// paste, an add, undo or redo); the editor checks it against the estimate, writes it as the
// session line whose verb runs that edit, and has the session run the line, so that the browser's
// edits are exactly a session's. A message box the command shows waits for its answer from the
// next request. Requests are served one at a time: two clients never interleave inside a step.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vxhost/session.h"

namespace vxhost {

// A request that is malformed, names no node of the estimate or one of the wrong kind, or asks
// what the editor does not do. Nothing has changed.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request that cannot be served now (a message box waits for its answer, or another client's
// step is running too long). Nothing has changed.
class BusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The word as a session line needs it: quoted when it is empty, holds a blank, a quote or a
// backslash, or starts a comment.
std::string SessionWord(const std::string& word);

// The session line that the request runs. The request is a JSON object with "op" and its
// members:
//   {"op": "edit", "node": id, "key": key, "value": text}   one cell
//   {"op": "delete", "nodes": [id...], "keepProxies": bool}
//   {"op": "copy", "nodes": [id...]}, {"op": "paste", "target": id},
//   {"op": "coverpaste", "targets": [id...]}
//   {"op": "add", "parent": id, "type": number or name}     a new node, its id chosen here
//   {"op": "undo"}, {"op": "redo"}, {"op": "save"} (to the estimate's own file)
// RequestError for anything else, naming what is wrong.
std::string StepLine(const nlohmann::ordered_json& request, host::HostProject& project);

// The fields a node's cells may be edited in; none for a kind that is not edited here.
std::vector<std::string> EditableKeys(host::HostNode* node, host::HostProject& project);

// An estimate of at most this many nodes opens with every level shown; a larger one with the
// level below each root, the rest loading as the grid opens it.
inline constexpr size_t kOpenWholeUpTo = 400;

struct EditorInfo {
    std::string estimate;  // the file as named
    size_t nodes = 0;
};

class Editor {
public:
    // Starts the session on its thread, with the plug-in's observers attached; each step's line
    // and what it printed go to log (null: nowhere).
    Editor(host::HostProject& project, CreateObjectFn create, EditorInfo info, std::ostream* log);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The project, its roots with the level below each (the whole trees when they are small),
    // the history and a message box that waits, if one does.
    nlohmann::ordered_json State();
    // {"nodes": [id...]}: the children of each, as rows. RequestError for an unknown node.
    nlohmann::ordered_json Children(const nlohmann::ordered_json& request);
    // Runs the request's step (StepLine). The answer holds the step (its changes, moves, boxes,
    // outcome and output), fresh rows of the nodes it touched and the children of the nodes
    // whose lists changed, the history; or, while the command waits on a message box, the box.
    // RequestError when the request is refused, BusyError while a box waits.
    nlohmann::ordered_json Do(const nlohmann::ordered_json& request);
    // {"answer": "yes"|"no"|"ok"|"cancel"}: the answer for the box that waits; the command goes on
    // and the result is as Do's.
    nlohmann::ordered_json Answer(const nlohmann::ordered_json& request);
    // The steps run so far as a session file for `vxhost run` on the same estimate, the answers
    // given before each step that asked, and expectations that check the state they reach.
    std::string SessionText();
    // Whether a step changed the estimate since it was loaded or last saved.
    bool Unsaved();

private:
    enum class Phase { Running, Idle, Asking, Closed };
    class Source;

    void RunSession(CreateObjectFn create);
    // The session's side of a request: waits for the step (or a box) with the lock held.
    nlohmann::ordered_json Hand(std::unique_lock<std::mutex>& lock, const std::string& text);
    void WaitForSession(std::unique_lock<std::mutex>& lock);
    nlohmann::ordered_json StepResult();
    nlohmann::ordered_json History() const;
    void NoteStep(const RecordedStep& step);

    host::HostProject& project_;
    EditorInfo info_;
    std::ostream* log_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::Running;
    std::optional<std::string> input_;  // handed to the session, not yet taken
    host::ShownBox box_{};              // the box that waits while Asking
    std::unique_ptr<Source> source_;
    std::unique_ptr<SessionRecord> record_;
    Session* session_ = nullptr;  // lives on the session's thread

    // What the steps left, for the history and the session file.
    std::string line_;                  // the line of the step that runs
    std::vector<std::string> answers_;  // the answers given in it
    int undoCount_ = 0, redoCount_ = 0;
    std::vector<std::string> labels_;  // the kept commands: done ones first, then undone ones
    std::vector<std::string> script_;  // the session file's steps
    bool dirty_ = false;               // changed since loaded or saved

    std::thread thread_;
};

}  // namespace vxhost
