// The host program at a terminal: a pseudo-terminal runs it as a person would, typing keys and
// reading the screen. Line editing, history kept between runs, tab completion, answers asked at
// the terminal, and colour that NO_COLOR turns off.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vxhost/terminal.h"

namespace {

constexpr const char* kUp = "\x1b[A";
constexpr const char* kBackspace = "\x7f";

// The program on the slave side of a pseudo-terminal of 120 by 40.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 120;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            unsetenv("NO_COLOR");
            setenv("TERM", "xterm", 1);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(VXHOST_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VXHOST_PATH, argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Started() const { return pid_ > 0; }
    // Types once the line editor has the terminal in its own mode (keys typed while the
    // terminal still edits lines itself would be echoed as text), or after two seconds.
    void Type(const std::string& keys) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        termios mode{};
        while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) &&
               std::chrono::steady_clock::now() < deadline)
            usleep(5 * 1000);
        ssize_t written = write(master_, keys.data(), keys.size());
        EXPECT_EQ(written, static_cast<ssize_t>(keys.size()));
    }
    // Reads until the text shows after what was waited for before (colour taken out). The
    // deadline only keeps a broken program from hanging the test.
    bool WaitFor(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            size_t at = vxhost::StripSgr(screen_).find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(200)) {
                ADD_FAILURE() << "no \"" << text << "\" on the screen:\n"
                              << vxhost::StripSgr(screen_).substr(seen_);
                return false;
            }
        }
    }
    // Reads to the end and answers the exit status.
    int Finish() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && ReadSome(200)) {
        }
        // The program should be gone by now; one still waiting for input is a failure, never a
        // test that waits for ever.
        int status = 0;
        auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > stop) {
                ADD_FAILURE() << "the program did not end:\n" << vxhost::StripSgr(screen_);
                return -1;  // the destructor kills it
            }
            usleep(20 * 1000);
        }
        exited_ = true;
        // A sanitizer's report at exit (a leak, say) turns the status into 1, which a test that
        // expects a failed expectation's 1 would take for its own: the report fails the test.
        if (screen_.find("Sanitizer") != std::string::npos)
            ADD_FAILURE() << "a sanitizer report:\n" << vxhost::StripSgr(screen_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Screen() const { return screen_; }

private:
    // False once the program has closed the terminal.
    bool ReadSome(int millis) {
        pollfd p{master_, POLLIN, 0};
        int ready = poll(&p, 1, millis);
        if (ready < 0) return false;
        if (ready == 0) return true;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;  // EIO once the slave side is closed
        screen_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    std::string screen_;
    size_t seen_ = 0;
};

class VxhostTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = ::testing::TempDir() + "vxhost_terminal_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + home_ + "' && mkdir -p '" + home_ + "'").c_str());
    }
    void TearDown() override {
        if (!HasFailure()) std::system(("rm -rf '" + home_ + "'").c_str());
    }
    std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string home_;
};

// The bundled sample at the terminal: an arrow key brings back the last step to edit, Tab
// completes verbs, node ids and field keys, a message box is answered at the terminal; a second
// run finds the steps of the first in its history.
TEST_F(VxhostTerminal, LineEditingCompletionAndHistoryBetweenRuns) {
    {
        Terminal t({"--interactive"}, {"HOME=" + home_});
        ASSERT_TRUE(t.Started());
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("modify W2 含量 20 关联父级量 1\r");
        // The box's own buttons are offered; another answer is refused with those it takes.
        ASSERT_TRUE(t.WaitFor("answer (yes/no, empty for no)? "));
        t.Type("ok\r");
        ASSERT_TRUE(t.WaitFor("\"ok\" is no answer to this box: it takes yes/no (empty for no)"));
        ASSERT_TRUE(t.WaitFor("answer (yes/no, empty for no)? "));
        t.Type("yes\r");
        ASSERT_TRUE(t.WaitFor("→ yes (answered)"));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("set W1 含量 4\r");
        ASSERT_TRUE(t.WaitFor("W1  含量: 2 → 4"));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type(std::string(kUp) + kBackspace + "5\r");  // the same step, edited
        ASSERT_TRUE(t.WaitFor("W1  含量: 4 → 5"));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("sho\tB\t");  // "show ", then the ids that start with B are listed
        ASSERT_TRUE(t.WaitFor("B1 "));
        ASSERT_TRUE(t.WaitFor("BP2"));
        t.Type("1\r");
        ASSERT_TRUE(t.WaitFor("B1  清单 (3)"));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("expect W1 含\t6\r");  // the key completed to 含量
        ASSERT_TRUE(t.WaitFor("(interactive):5: expect W1 含量: expected \"6\", actual \"5\""));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("quit\r");
        EXPECT_EQ(t.Finish(), 1) << "an expectation failed";
        EXPECT_EQ(t.Screen().find("^[["), std::string::npos) << "the arrow key was no text";
    }
    std::string history = Slurp(home_ + "/.vxhost_history");
    EXPECT_NE(history.find("modify"), std::string::npos) << history;
    EXPECT_EQ(history.find("\nyes\n"), std::string::npos) << "answers are no steps";
    {
        Terminal t({"--interactive"}, {"HOME=" + home_});
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        // quit, then the expectation: the estimate is fresh, so it fails anew.
        t.Type(std::string(kUp) + kUp + "\r");
        ASSERT_TRUE(t.WaitFor("(interactive):1: expect W1 含量: expected \"6\", actual \"2\""));
        ASSERT_TRUE(t.WaitFor("vxhost> "));
        t.Type("\x04");  // end of input
        EXPECT_EQ(t.Finish(), 1);
    }
}

// Ctrl-C drops the line being typed and the session goes on, as in a shell; Ctrl-D ends it with
// its summary, and the report asked for is written with what ran.
TEST_F(VxhostTerminal, CtrlCCancelsTheLineAndCtrlDEndsWithTheReport) {
    const std::string page = home_ + "/r.html";
    Terminal t({"--interactive", "--report", page}, {"HOME=" + home_});
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitFor("vxhost> "));
    t.Type("set W1 含量 9");
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("^C"));
    ASSERT_TRUE(t.WaitFor("vxhost> "));
    t.Type("set W1 含量 4\r");
    ASSERT_TRUE(t.WaitFor("W1  含量: 2 → 4"));
    ASSERT_TRUE(t.WaitFor("vxhost> "));
    t.Type("expect W1 含量 4\r");
    ASSERT_TRUE(t.WaitFor("  ✓"));
    ASSERT_TRUE(t.WaitFor("vxhost> "));
    t.Type("\x04");
    ASSERT_TRUE(
        t.WaitFor("session: 2 steps run, 1 command, 0 undos, 0 redos, 1 expectation "
                  "passed, 0 failed, 0 message boxes, in "));
    EXPECT_EQ(t.Finish(), 0) << vxhost::StripSgr(t.Screen());
    EXPECT_EQ(vxhost::StripSgr(t.Screen()).find("含量: 2 → 9"), std::string::npos)
        << "the cancelled line did not run";
    const std::string report = Slurp(page);
    EXPECT_NE(report.find("set W1 含量 4"), std::string::npos);
    EXPECT_EQ(report.find("set W1 含量 9"), std::string::npos);
}

// Change lines are coloured at a terminal, the old value apart from the new; NO_COLOR turns the
// colour off.
TEST_F(VxhostTerminal, ColourAtATerminalUnlessNoColor) {
    std::string script = home_ + "/s.txt";
    std::ofstream(script) << "set W1 含量 4\n";
    const std::string sample = VXHOST_SAMPLES_DIR "/sample.json";
    {
        Terminal t({sample, script}, {"HOME=" + home_});
        ASSERT_TRUE(t.WaitFor("W1  含量: 2 → 4"));
        EXPECT_EQ(t.Finish(), 0);
        EXPECT_NE(t.Screen().find(std::string(vxhost::sgr::kOld) + "2"), std::string::npos);
        EXPECT_NE(t.Screen().find(std::string(vxhost::sgr::kNew) + "4"), std::string::npos);
    }
    {
        Terminal t({sample, script}, {"HOME=" + home_, "NO_COLOR=1"});
        ASSERT_TRUE(t.WaitFor("W1  含量: 2 → 4"));
        EXPECT_EQ(t.Finish(), 0);
        EXPECT_EQ(t.Screen().find("\x1b["), std::string::npos) << t.Screen();
    }
}

}  // namespace
