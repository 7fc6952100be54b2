// Where the steps of an interactive session come from: plain lines from a stream, or lines
// edited at a terminal through libedit, with history kept between runs and tab completion.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "vxhost/complete.h"

namespace host {
struct ShownBox;
}

namespace vxhost {

class LineSource {
public:
    virtual ~LineSource() = default;
    // Shows the prompt and reads a line, without its end; false at the end of input. A line to
    // remember goes into the history (steps do, answers to message boxes do not).
    virtual bool Read(const std::string& prompt, std::string& line, bool remember) = 0;
    // A message box is about to be asked through Read: a source that shows boxes itself (the
    // browser editor) takes its caption, text and buttons from here.
    virtual void Showing(const host::ShownBox&) {}
};

// Plain lines, as scripted use and pipes give them.
class StreamLineSource : public LineSource {
public:
    StreamLineSource(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
    bool Read(const std::string& prompt, std::string& line, bool remember) override;

private:
    std::istream& in_;
    std::ostream& out_;
};

// Lines edited at the terminal on standard input and output: the editor's keys (emacs by
// default, ~/.editrc as libedit reads it), the arrow keys through the history, which is loaded
// from and saved to the history file after each remembered line, Tab asking the completer, and
// Ctrl-C dropping the line being typed (Ctrl-D on an empty line ends the input).
class EditLineSource : public LineSource {
public:
    using Completer = std::function<Completion(const std::string& beforeCursor)>;
    // historyFile "" keeps the history for this run only.
    EditLineSource(std::string historyFile, Completer completer);
    ~EditLineSource() override;
    EditLineSource(const EditLineSource&) = delete;
    EditLineSource& operator=(const EditLineSource&) = delete;
    bool Read(const std::string& prompt, std::string& line, bool remember) override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// $HOME/.vxhost_history, as shells keep theirs; "" without a home.
std::string DefaultHistoryFile();

}  // namespace vxhost
