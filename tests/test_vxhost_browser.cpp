// The session report in a real browser: headless Chromium opens the report of the bundled sample
// (with one expectation added that fails), its DOM after the page's script ran is read back, and
// a screenshot is kept as a test artefact. Chromium is part of the set-up: without it the test
// fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/browser_support.h"

namespace {

using vxtest::Cell;
using vxtest::FindChromium;
using vxtest::PrintedChanges;
using vxtest::Slurp;
using vxtest::Status;

// The elements of a serialized DOM that carry data-node and data-key and have the class.
std::set<Cell> MarkedCells(const std::string& dom, const std::string& cls) {
    std::set<Cell> cells;
    static const std::regex tag(R"(<(td|span)\b([^>]*)>)");
    static const std::regex attribute(R"re(([a-z-]+)="([^"]*)")re");
    for (auto t = std::sregex_iterator(dom.begin(), dom.end(), tag); t != std::sregex_iterator();
         ++t) {
        std::string attrs = (*t)[2];
        std::map<std::string, std::string> a;
        for (auto i = std::sregex_iterator(attrs.begin(), attrs.end(), attribute);
             i != std::sregex_iterator(); ++i)
            a[(*i)[1]] = (*i)[2];
        std::istringstream classes(a["class"]);
        std::string c;
        bool has = false;
        while (classes >> c) has = has || c == cls;
        if (has && a.count("data-node") && a.count("data-key"))
            cells.insert({a["data-node"], a["data-key"]});
    }
    return cells;
}

class VxhostBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "vxhost_browser_" + std::to_string(getpid()) + "/";
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
        chromium_ = FindChromium();
        ASSERT_FALSE(chromium_.empty())
            << "chromium is not on PATH; scripts/setup.sh installs it (Debian package chromium)";
    }

    void TearDown() override {
        if (!HasFailure()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs headless Chromium on the page with the flags given; its messages go to a log.
    int Chromium(const std::string& flags, const std::string& url) {
        std::string profile = dir_ + "profile-" + std::to_string(++runs_);
        std::string command = "timeout -k 5 120 '" + chromium_ +
                              "' --headless --disable-gpu --disable-quic --no-first-run "
                              "--disable-background-networking --disable-component-update "
                              "--disable-sync --user-data-dir='" +
                              profile + "'";
        // The sandbox cannot start as root; as anyone else it stays on.
        if (geteuid() == 0) command += " --no-sandbox";
        command += " " + flags + " '" + url + "' 2>>'" + dir_ + "chromium.log'";
        return Status(std::system(command.c_str()));
    }
    // The DOM of the page at the address's fragment, once its script has run.
    std::string Dom(const std::string& fragment) {
        std::string dom = dir_ + "dom-" + fragment + ".html";
        EXPECT_EQ(Chromium("--dump-dom", "file://" + page_ + "#" + fragment + "' >'" + dom), 0)
            << Slurp(dir_ + "chromium.log");
        return Slurp(dom);
    }

    std::string dir_;
    std::string chromium_;
    std::string page_;
    int runs_ = 0;
};

TEST_F(VxhostBrowser, ReportOfTheSampleMarksChangesAndFailures) {
    // The bundled session and one expectation more that fails.
    std::string session = Slurp(VXHOST_SAMPLES_DIR "/sample.session");
    int lines = 0;
    for (char c : session) lines += c == '\n';
    std::ofstream(dir_ + "s.session") << session << "expect W1 数量 999\n";
    int failing = lines + 1;
    page_ = dir_ + "report.html";
    std::string command = std::string("'") + VXHOST_PATH + "' '" + VXHOST_SAMPLES_DIR +
                          "/sample.json' '" + dir_ + "s.session' --report '" + page_ + "' >'" +
                          dir_ + "out' 2>'" + dir_ + "err'";
    ASSERT_EQ(Status(std::system(command.c_str())), 1) << Slurp(dir_ + "err");
    std::string out = Slurp(dir_ + "out");
    std::string err = Slurp(dir_ + "err");
    std::string failure = err.substr(err.find(": expect ") + 2);
    failure = failure.substr(0, failure.find('\n'));
    ASSERT_EQ(failure, "expect W1 数量: expected \"999\", actual \"8\"") << err;

    // The content change that flows down, under the locked bill (line 28 of the sample): the
    // grid marks exactly the cells the program printed as changed, old and new values apart.
    int flows = 0;
    {
        std::istringstream s(session);
        std::string line;
        for (int n = 1; std::getline(s, line); ++n)
            if (line.rfind("modify W2 含量 20", 0) == 0) flows = n;
    }
    ASSERT_GT(flows, 0);
    std::string dom = Dom("line=" + std::to_string(flows));
    std::set<Cell> printed = PrintedChanges(out, flows);
    EXPECT_EQ(printed.size(), 5u) << out;
    EXPECT_EQ(MarkedCells(dom, "changed"), printed) << dom;
    EXPECT_NE(dom.find("data-node=\"W2\" data-key=\"含量\" class=\"f num changed\"><del title="
                       "\"text\">12</del><span class=\"arrow\">→</span><ins title=\"text\">20"
                       "</ins></td>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("class=\"step done current\" data-step="), std::string::npos);
    EXPECT_NE(dom.find("<b>yes</b> (given)"), std::string::npos) << "the answer taken";
    // Rows the step did not touch carry no mark.
    EXPECT_EQ(MarkedCells(dom, "changed").count({"W3", "数量"}), 0u);

    // The added expectation shows as failed, in the step list, the step and the summary.
    dom = Dom("line=" + std::to_string(failing));
    EXPECT_NE(dom.find("<li class=\"step expectation-failed current\" data-step="),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<li class=\"expect failed\" data-node=\"W1\">" + failure + "</li>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("expectation failed at line " + std::to_string(failing)), std::string::npos);
    EXPECT_EQ(MarkedCells(dom, "changed").size(), 0u) << "an expectation changes nothing";

    // A screenshot of the change step, kept with the build for a person to look at.
    std::string artefacts = VXPW_ARTEFACT_DIR;
    ASSERT_EQ(std::system(("mkdir -p '" + artefacts + "'").c_str()), 0);
    std::string shot = artefacts + "/vxhost-report.png";
    std::remove(shot.c_str());
    EXPECT_EQ(Chromium("--window-size=1440,900 --screenshot='" + shot + "'",
                       "file://" + page_ + "#line=" + std::to_string(flows)),
              0)
        << Slurp(dir_ + "chromium.log");
    std::string png = Slurp(shot);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 20000u) << "a picture of the page, not an empty one";
}

// The report of a step that touches the whole tree: a precision change on a 100,000-node estimate
// (every amount rewritten). The page stays under the size the README states, draws the rows on
// screen only, keeps the key columns in view at 1000 px, and shows every step well within the
// generous bound below in headless Chromium (the page times itself under #measure; the README
// gives the times measured, about a tenth of a second a step).
TEST_F(VxhostBrowser, WholeTreeStepKeepsThePageSmallAndQuick) {
    const std::string estimate = dir_ + "big.json";
    std::string command =
        std::string("'") + VXHOST_PATH +
        "' generate --items 10 --bills 100 --wastes 10 --depth 10 --compact -o '" + estimate +
        "' 2>/dev/null";
    ASSERT_EQ(Status(std::system(command.c_str())), 0);
    std::ofstream(dir_ + "s.session") << "precision 消耗量 \"\" 0\nundo\nredo\nexpect W1 单位 kg\n";
    page_ = dir_ + "big.html";
    command = std::string("'") + VXHOST_PATH + "' '" + estimate + "' '" + dir_ +
              "s.session' --report '" + page_ + "' >'" + dir_ + "out' 2>'" + dir_ + "err'";
    ASSERT_EQ(Status(std::system(command.c_str())), 0) << Slurp(dir_ + "err");
    struct stat size {};
    ASSERT_EQ(stat(page_.c_str(), &size), 0);
    EXPECT_LT(size.st_size, 24 * 1024 * 1024) << "the README's bound for 100,000 nodes";

    std::string dom = dir_ + "measure.html";
    ASSERT_EQ(Chromium("--window-size=1000,800 --dump-dom",
                       "file://" + page_ + "#step=1&measure' >'" + dom),
              0)
        << Slurp(dir_ + "chromium.log");
    std::string text = Slurp(dom);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("<pre id=\"vx-measure\">([^<]*)</pre>")))
        << text.substr(0, 2000);
    std::string measured = m[1];
    auto number = [&measured](const std::string& name) {
        std::smatch n;
        EXPECT_TRUE(std::regex_search(measured, n, std::regex("\"" + name + "\":(-?\\d+)")))
            << name;
        return std::stol(n[1]);
    };
    // Generous bounds for a loaded machine: the times are told, the bound only catches a page
    // that has gone back to drawing every row.
    EXPECT_LT(number("sinceNavigation"), 15000) << measured;
    std::smatch list;
    ASSERT_TRUE(std::regex_search(measured, list, std::regex("\"steps\":\\[([0-9,]*)\\]")));
    std::istringstream times(list[1].str());
    std::string t;
    int shown = 0;
    while (std::getline(times, t, ',')) {
        EXPECT_LT(std::stol(t), 5000) << "step " << shown << ": " << measured;
        ++shown;
    }
    EXPECT_EQ(shown, 5) << "the estimate as loaded and four steps";
    EXPECT_GT(number("listedRows"), 100000) << "the step opens every row it touched";
    EXPECT_LT(number("drawnRows"), 400) << "only those on screen are drawn";
    EXPECT_GT(number("amountRight"), 0);
    EXPECT_LE(number("amountRight"), number("width")) << "the amount column is in view at 1000 px";
    std::cout << "report of a whole-tree step on 100,000 nodes: " << size.st_size << " bytes, "
              << measured << "\n";
}

}  // namespace
