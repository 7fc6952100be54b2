#include "vxhost/lineedit.h"

#if !defined(_WIN32)
#include <histedit.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>

#include "frond/text.h"
#include "frond/list.h"
#include "standin/utf8.h"
#include "standin/list_iteration.h"

namespace vxhost {

bool StreamLineSource::Read(const std::string& prompt, std::string& line, bool) {
    out_ << prompt << std::flush;
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

#if defined(_WIN32)

// Windows has no libedit: the terminal gives plain lines, as a pipe does.
struct EditLineSource::State {
    StreamLineSource plain{std::cin, std::cout};
};

EditLineSource::EditLineSource(std::string, Completer) : state_(std::make_unique<State>()) {}

EditLineSource::~EditLineSource() = default;

bool EditLineSource::Read(const std::string& prompt, std::string& line, bool remember) {
    return state_->plain.Read(prompt, line, remember);
}

std::string DefaultHistoryFile() {
    return std::string();
}

#else

namespace {

constexpr int kHistorySize = 1000;
constexpr size_t kListedCandidates = 60;  // more are counted, not listed

// libedit reads and shows characters in the locale's encoding: UTF-8 while it works, so that the
// field keys can be typed and completed; the program's own locale is put back afterwards.
class Utf8Locale {
public:
    Utf8Locale() {
        // A null locale only asks for the current name. It is copied at once, since later
        // setlocale calls may overwrite that buffer.
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        saved_ = now ? now : "C";
        // The locale of the environment is preferred; C.UTF-8 is tried when that one cannot be set
        // or is not UTF-8.
        if (!std::setlocale(LC_CTYPE, "") || !IsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    ~Utf8Locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    static bool IsUtf8() {
        std::mbstate_t state{};
        wchar_t wc = 0;
        // Tests the encoding by using it: only when these three bytes decode as one character is
        // the result 3.
        return std::mbrtowc(&wc, "\xe5\x90\xab", 3, &state) == 3;  // 含
    }
    std::string saved_;
};

int Columns() {
    winsize size{};
    // Fails when standard output is no terminal; then, or for a width of 0, 80 columns are
    // assumed.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Terminal columns a candidate takes (wide characters count two).
int Width(const std::string& text) {
    std::wstring wide = FromUtf8(text);
    int width = wcswidth(wide.c_str(), wide.size());
    // wcswidth gives -1 for text with an unprintable character; then each character counts as one
    // column.
    return width < 0 ? static_cast<int>(wide.size()) : width;
}

// The candidates in columns below the line, as shells list them.
void List(FILE* out, const std::vector<std::string>& candidates) {
    int widest = 0;
    size_t listed = std::min(candidates.size(), kListedCandidates);
    for (size_t i = 0; i < listed; ++i) widest = std::max(widest, Width(candidates[i]));
    // Two blanks separate the columns: a widest candidate of 18 gives 80 / 20 = 4 per line. The
    // minimum of 1 keeps the divisor below from being 0 when a candidate is wider than the
    // terminal.
    int perLine = std::max(1, Columns() / (widest + 2));
    std::fputs("\n", out);
    for (size_t i = 0; i < listed; ++i) {
        std::fputs(candidates[i].c_str(), out);
        bool last = (static_cast<int>(i) + 1) % perLine == 0 || i + 1 == listed;
        if (last)
            std::fputs("\n", out);
        else
            std::fprintf(out, "%*s", widest + 2 - Width(candidates[i]), "");
    }
    if (candidates.size() > listed)
        std::fprintf(out, "(and %zu more)\n", candidates.size() - listed);
    std::fflush(out);
}

}  // namespace

struct EditLineSource::State {
    std::string historyFile;
    Completer completer;
    std::string prompt;
    EditLine* editor = nullptr;
    History* history = nullptr;

    static char* Prompt(EditLine* editor) {
        State* state = nullptr;
        // libedit hands a callback just the editor, so the State comes back from the client data.
        el_get(editor, EL_CLIENTDATA, &state);
        return state ? state->prompt.data() : const_cast<char*>("");
    }

    // Tab: one candidate is taken with a blank after it, several are completed as far as they
    // agree and listed when they agree no further.
    static unsigned char Complete(EditLine* editor, int) {
        State* state = nullptr;
        el_get(editor, EL_CLIENTDATA, &state);
        const LineInfo* info = el_line(editor);
        if (!state || !info) return CC_ERROR;
        // The buffer is not zero-terminated, hence the length. Text after the cursor plays no part
        // in completion.
        std::string before(info->buffer, info->cursor);
        Completion c = state->completer(before);
        if (c.candidates.empty()) return CC_REFRESH_BEEP;
        std::string typed = before.substr(c.start);
        std::string common = CommonPrefix(c.candidates);
        // With the blank, a single candidate that is already typed in full is still longer than
        // the typed text, so Tab adds the blank instead of listing it.
        if (c.candidates.size() == 1) common += " ";
        if (common.size() > typed.size()) {
            // Only the missing tail goes in: for "ab" with abcd and abce it is "c", and the next
            // Tab lists both.
            el_insertstr(editor, common.substr(typed.size()).c_str());
            return CC_REFRESH;
        }
        List(stdout, c.candidates);
        // The list was printed below the line being edited, so prompt and line have to be drawn
        // again.
        return CC_REDISPLAY;
    }

    // Ctrl-C: the line typed so far is dropped, as a shell drops it. The line is shown ended by
    // "^C" and entered (a newline pushed), and Read then reads a fresh one.
    static unsigned char Cancel(EditLine* editor, int) {
        State* state = nullptr;
        el_get(editor, EL_CLIENTDATA, &state);
        const LineInfo* info = el_line(editor);
        if (!state || !info) return CC_ERROR;
        state->cancelled = true;
        el_cursor(editor, static_cast<int>(info->lastchar - info->cursor));
        el_insertstr(editor, "^C");
        el_push(editor, "\n");
        return CC_REFRESH;
    }
    bool cancelled = false;
};

EditLineSource::EditLineSource(std::string historyFile, Completer completer)
    : state_(std::make_unique<State>()) {
    state_->historyFile = std::move(historyFile);
    state_->completer = std::move(completer);
    Utf8Locale utf8;
    HistEvent event;
    state_->history = history_init();
    history(state_->history, &event, H_SETSIZE, kHistorySize);
    history(state_->history, &event, H_SETUNIQUE, 1);
    if (!state_->historyFile.empty())
        history(state_->history, &event, H_LOAD, state_->historyFile.c_str());
    EditLine* e = el_init("vxhost", stdin, stdout, stderr);
    state_->editor = e;
    el_set(e, EL_CLIENTDATA, state_.get());
    el_set(e, EL_EDITOR, "emacs");
    el_set(e, EL_SIGNAL, 1);  // the terminal is put right when a signal stops the program
    el_set(e, EL_PROMPT, &State::Prompt);
    el_set(e, EL_HIST, history, state_->history);
    // The functions are named through the wide interface: it keeps the (static) names as they
    // are, where the narrow one copies them and never frees the copies.
    el_wset(e, EL_ADDFN, L"vx-complete", L"complete a verb, node id or field key",
            &State::Complete);
    el_set(e, EL_BIND, "^I", "vx-complete", nullptr);
    // While a line is edited Ctrl-C is a key, not a signal: it cancels the line.
    el_set(e, EL_SETTY, "-d", "-isig", nullptr);
    el_wset(e, EL_ADDFN, L"vx-cancel", L"cancel the line", &State::Cancel);
    el_set(e, EL_BIND, "^C", "vx-cancel", nullptr);
    el_source(e, nullptr);
}

EditLineSource::~EditLineSource() {
    // The editor refers to the history, so it is ended first.
    if (state_->editor) el_end(state_->editor);
    if (state_->history) history_end(state_->history);
}

bool EditLineSource::Read(const std::string& prompt, std::string& line, bool remember) {
    Utf8Locale utf8;
    state_->prompt = prompt;
    int count = 0;
    const char* read = nullptr;
    do {
        state_->cancelled = false;
        read = el_gets(state_->editor, &count);
        if (!read || count <= 0) return false;
    } while (state_->cancelled);
    line.assign(read, static_cast<size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (remember && line.find_first_not_of(" \t") != std::string::npos) {
        HistEvent event;
        history(state_->history, &event, H_ENTER, line.c_str());
        if (!state_->historyFile.empty())
            history(state_->history, &event, H_SAVE, state_->historyFile.c_str());
    }
    return true;
}

std::string DefaultHistoryFile() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    return std::string(home) + "/.vxhost_history";
}

#endif

}  // namespace vxhost
