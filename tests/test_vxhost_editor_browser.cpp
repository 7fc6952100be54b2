// The estimate editor of `vxhost serve` in a real browser: the test starts the server on a free
// local port, and tests/browser/editor.cjs drives Debian's Chromium through playwright-core (from
// npm, installed into the build tree) and writes what it saw; the judging is here. Screenshots
// are kept under the build's artefacts. Chromium, Node.js and playwright-core are part of the
// set-up: without them the tests fail and say so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/browser_support.h"

namespace {

using nlohmann::json;
using vxtest::Cell;
using vxtest::Slurp;
using vxtest::Status;

std::string Quoted(const std::string& word) {
    return "'" + word + "'";
}

// `vxhost serve` as a child process, its output in a file; stopped with SIGTERM at the end.
class ServerProcess {
public:
    ~ServerProcess() { Stop(); }

    // Starts it and waits for the address it prints; "" when none came.
    std::string Start(const std::vector<std::string>& args, const std::string& log) {
        log_ = log;
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{const_cast<char*>(VXHOST_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VXHOST_PATH, argv.data());
            _exit(127);
        }
        // The address comes once the estimate is loaded; a bounded wait, not a measurement.
        for (int i = 0; i < 1200; ++i) {
            std::string text = Slurp(log);
            size_t at = text.find("open http://");
            size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos) return text.substr(at + 5, end - at - 5);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return std::string();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::string();
    }
    // Stops it; its exit status (-1 when it was not running or did not exit).
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return Slurp(log_); }

private:
    pid_t pid_ = -1;
    std::string log_;
};

class VxhostEditorBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "vxhost_editor_" + std::to_string(getpid()) + "/";
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
        artefacts_ = VXPW_ARTEFACT_DIR;
        ASSERT_EQ(std::system(("mkdir -p '" + artefacts_ + "'").c_str()), 0);
        chromium_ = vxtest::FindChromium();
        ASSERT_FALSE(chromium_.empty())
            << "chromium is not on PATH; scripts/setup.sh installs it (Debian package chromium)";
        ASSERT_EQ(std::system("command -v node >/dev/null"), 0)
            << "node is not on PATH; scripts/setup.sh installs Node.js";
        ASSERT_EQ(access(VXPW_NODE_MODULES "/playwright-core/package.json", R_OK), 0)
            << "playwright-core is not in the build tree; configuring installs it with npm";
    }
    void TearDown() override {
        if (!HasFailure()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs the driver's scenario on the address; what it saw.
    json Drive(const std::string& scenario, const std::string& url) {
        std::string result = dir_ + scenario + "-seen.json";
        std::string command =
            "NODE_PATH=" + Quoted(VXPW_NODE_MODULES) + " VXPW_CHROMIUM=" + Quoted(chromium_) +
            " timeout -k 5 240 node " + Quoted(std::string(VXPW_BROWSER_SCRIPTS) + "/editor.cjs") +
            " " + scenario + " " + Quoted(url) + " " + Quoted(dir_) + " " + Quoted(artefacts_) +
            " >" + Quoted(result) + " 2>" + Quoted(dir_ + scenario + ".log");
        EXPECT_EQ(Status(std::system(command.c_str())), 0) << Slurp(dir_ + scenario + ".log");
        json seen = json::parse(Slurp(result), nullptr, false);
        EXPECT_FALSE(seen.is_discarded()) << Slurp(result) << Slurp(dir_ + scenario + ".log");
        if (seen.is_discarded()) return json::object();
        EXPECT_FALSE(seen.contains("failure")) << seen.value("failure", "");
        EXPECT_EQ(seen["errors"], json::array()) << "errors in the page";
        return seen;
    }

    // Runs `vxhost run` on the estimate with the session; its output, the status in status.
    std::string RunSession(const std::string& estimate, const std::string& session, int& status) {
        std::string out = dir_ + "run.out";
        status = Status(std::system((Quoted(VXHOST_PATH) + " run " + Quoted(estimate) + " " +
                                     Quoted(session) + " >" + Quoted(out) + " 2>&1")
                                        .c_str()));
        return Slurp(out);
    }

    static std::set<Cell> Cells(const json& list) {
        std::set<Cell> cells;
        for (const json& c : list) cells.insert({c[0].get<std::string>(), c[1].get<std::string>()});
        return cells;
    }

    std::string dir_, artefacts_, chromium_;
};

void ExpectPicture(const std::string& path) {
    std::string png = Slurp(path);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    EXPECT_GT(png.size(), 20000u) << path << ": a picture of the page, not an empty one";
}

TEST_F(VxhostEditorBrowser, EditAnswerUndoAndReplayTheSample) {
    // A copy is edited, since the editor saves into the file it serves.
    const std::string sample = VXHOST_SAMPLES_DIR "/sample.json", copy = dir_ + "sample.json";
    std::ofstream(copy, std::ios::binary) << Slurp(sample);
    ServerProcess server;
    std::string url = server.Start({"serve", copy}, dir_ + "serve.log");
    ASSERT_NE(url.find("http://127.0.0.1:"), std::string::npos) << server.Log();
    ASSERT_NE(url.find("/?token="), std::string::npos) << url;
    json seen = Drive("sample", url);
    ASSERT_TRUE(seen.contains("marked")) << seen.dump(1);

    // The same step from a session file prints the changes the grid marks and lists.
    std::ofstream(dir_ + "edit.session") << "answer yes\nmodify W2 含量 6\n";
    int status = -1;
    std::string printed = RunSession(sample, dir_ + "edit.session", status);
    ASSERT_EQ(status, 0) << printed;
    std::set<Cell> changes = vxtest::PrintedChanges(printed, 2);
    EXPECT_EQ(changes.size(), 5u) << printed;
    EXPECT_EQ(Cells(seen["marked"]), changes);
    EXPECT_EQ(Cells(seen["listed"]), changes);
    // The old value struck through beside the new one.
    EXPECT_EQ(seen["w2"],
              "<del title=\"text\">12</del><span class=\"arrow\">→</span>"
              "<ins title=\"text\">6</ins>");

    // The command's box came as a dialog with its own buttons, the default one focused, and the
    // answer went back to the command.
    EXPECT_EQ(seen["box"]["caption"], "提示");
    EXPECT_NE(seen["box"]["text"].get<std::string>().find("甲供材料发生变化"), std::string::npos);
    EXPECT_EQ(seen["box"]["buttons"], json::array({"yes", "no"}));
    EXPECT_EQ(seen["box"]["focused"], "no");
    EXPECT_EQ(seen["lastBoxes"], json::array({"[yes/no] → yes (answered)"}));

    // Undo gives the grid as loaded back, redo the edited one; the history follows.
    EXPECT_EQ(seen["undone"], seen["loaded"]);
    EXPECT_NE(seen["edited"], seen["loaded"]);
    EXPECT_EQ(seen["redone"], seen["edited"]);
    EXPECT_EQ(seen["historyEdited"], json::array({"done newest:modify W2 含量 6"}));
    EXPECT_EQ(seen["historyUndone"], json::array({"undone:modify W2 含量 6"}));

    // The downloaded session replays to the same state: its expectations hold.
    EXPECT_EQ(seen["downloadName"], "sample.session");
    std::string session = Slurp(dir_ + "downloaded.session");
    EXPECT_NE(session.find("\nanswer yes\nmodify W2 含量 6\nundo\nredo\n"), std::string::npos)
        << session;
    EXPECT_NE(session.find("\nexpect W2 含量 6\n"), std::string::npos) << session;
    EXPECT_NE(session.find("\nexpect W21 数量 1.5\n"), std::string::npos) << session;
    std::string replayed = RunSession(sample, dir_ + "downloaded.session", status);
    EXPECT_EQ(status, 0) << replayed;
    EXPECT_EQ(vxtest::PrintedChanges(replayed, 4), changes) << replayed;

    // Leaving with changes not saved asked first; saving wrote them into the file, which loads
    // with them, and the page reloaded shows the estimate as it stands.
    EXPECT_EQ(seen["leaveWarning"], "beforeunload");
    EXPECT_EQ(seen["saveBefore"], "save");
    EXPECT_EQ(seen["saveAfter"], "saved");
    EXPECT_EQ(seen["savedStatus"], "saved");
    EXPECT_EQ(seen["reloaded"], seen["redone"]);
    std::ofstream(dir_ + "check.session") << "expect W2 含量 6\nexpect W21 数量 1.5\n";
    std::string checked = RunSession(copy, dir_ + "check.session", status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_EQ(session.find("\nsave\n"), std::string::npos) << "saving is no step to replay";

    // Requests without the token, with a wrong one, from another origin or for another host are
    // refused; malformed ones and those naming an unknown node or the wrong kind are answered
    // with their error; and none of them changed anything.
    const json& refused = seen["refused"];
    EXPECT_EQ(refused["page"], 401);
    EXPECT_EQ(refused["state"], 401);
    EXPECT_EQ(refused["undo"], 401);
    EXPECT_EQ(refused["wrongToken"], 401);
    EXPECT_EQ(refused["otherOrigin"]["status"], 403);
    EXPECT_EQ(refused["otherOrigin"]["body"],
              R"({"error":"requests from another origin are refused"})");
    EXPECT_EQ(refused["otherHost"], 403);
    EXPECT_EQ(refused["malformed"]["status"], 400);
    EXPECT_NE(refused["malformed"]["body"].get<std::string>().find("malformed JSON"),
              std::string::npos);
    EXPECT_EQ(refused["unknownNode"]["body"], R"({"error":"no node \"W99\""})");
    EXPECT_EQ(refused["wrongKind"]["status"], 400);
    EXPECT_EQ(seen["fromOtherPage"], "refused");
    EXPECT_EQ(seen["after"]["done"], json::array({"modify W2 含量 6"}));
    EXPECT_EQ(seen["after"]["undone"], json::array());

    EXPECT_EQ(server.Stop(), 0) << server.Log();
    ExpectPicture(artefacts_ + "/vxhost-serve.png");
    ExpectPicture(artefacts_ + "/vxhost-serve-box.png");
}

TEST_F(VxhostEditorBrowser, ALargeEstimateDrawsOnlyTheRowsOnScreen) {
    std::string estimate = dir_ + "large.json";
    ASSERT_EQ(Status(std::system((Quoted(VXHOST_PATH) +
                                  " generate --items 10 --bills 100 --wastes 10 --depth 10 -o " +
                                  Quoted(estimate) + " 2>/dev/null")
                                     .c_str())),
              0);
    ServerProcess server;
    std::string url = server.Start({"serve", estimate}, dir_ + "serve.log");
    ASSERT_FALSE(url.empty()) << server.Log();
    json seen = Drive("large", url);
    ASSERT_TRUE(seen.contains("drawn")) << seen.dump(1);
    // Roots and their first level at the start; an item opened shows its 100 bills, of which only
    // a screenful and a margin are drawn, at the top and at the end alike.
    EXPECT_LT(seen["rootsDrawn"].get<int>(), 80);
    EXPECT_GT(seen["drawn"].get<int>(), 30);
    EXPECT_LE(seen["drawn"].get<int>(), 80);
    EXPECT_GE(seen["height"].get<int>(), 100 * 25) << "the scroll height holds every row";
    EXPECT_LE(seen["drawnAtEnd"].get<int>(), 80);
    EXPECT_NE(seen["lastDrawn"], seen["item"]);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

}  // namespace
