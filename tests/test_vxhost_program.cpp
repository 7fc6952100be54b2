// The built host program run as a subprocess: exit statuses, messages and printed changes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vxhost/cli.h"
#include "vxhost/generate.h"

namespace {

struct Result {
    // Stays -1 when the shell did not exit normally, a value outside the 0 to 255 a real exit
    // status can take.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary so that line ends and UTF-8 bytes compare exactly. A file that cannot be opened
// gives an empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test writes its input files with File, hands their paths to Run, and compares the exit
// status and the two captured streams with exact texts.
class VxhostProgram : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& text) {
        std::string path = dir_ + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path reaches the subprocess. An existing file of that name is overwritten.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the program with the arguments (each quoted) and standard input from a file.
    Result Run(std::initializer_list<std::string> args, const std::string& input = "/dev/null") {
        // Single quotes keep the shell from touching spaces, quotes and backslashes in an
        // argument. An argument, the input path and the temporary directory must therefore hold no
        // single quote themselves.
        std::string command = std::string("'") + VXHOST_PATH + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        // Every run in a test writes the same two files. The texts are copied into the Result
        // before Run returns, so an earlier Result stays valid after a later run.
        command += " <'" + input + "' >'" + dir_ + "out' 2>'" + dir_ + "err'";
        int raw = std::system(command.c_str());
        Result r;
        // A program killed by a signal shows as -1 or, when the shell reports the death itself, as
        // 128 plus the signal number, such as 134 for SIGABRT. Neither can pass for the statuses
        // 0, 1 and 2 the tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir_ + "out");
        r.err = Slurp(dir_ + "err");
        return r;
    }
    // A path prefix, not a directory: the test's name is built into each file name, giving for
    // example vxhost_program_GeneratedEstimateLoads_out. Tests run at the same time in separate
    // processes thus do not overwrite each other's files.
    std::string dir_ = ::testing::TempDir() + "vxhost_program_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
};

// W1 starts with 含量 as the text "2" and 数量 as the number 8, while W2 has no 数量 at all. Several
// tests below quote these starting values in their expected output, so a change here has to be
// carried over to them.
const char* const kEstimate = R"({"id": "P1", "items": [
  {"id": "B1", "type": 3, "fields": {"数量": 4.0}, "children": [
    {"id": "W1", "type": 5, "fields": {"含量": "2", "数量": 8.0}},
    {"id": "W2", "type": 5, "fields": {"含量": "3"}}
  ]}]})";

// What `make demo` runs: the bundled estimate and session, every step and expectation passing.
TEST_F(VxhostProgram, BundledSampleSessionPasses) {
    // No file is named, so the program falls back on its bundled sample. The test then reads the
    // same session file itself and derives the expected counts from it, so steps can be added to
    // the sample without changing numbers here.
    Result r = Run({"--verbose"});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "");
    std::istringstream session(Slurp(VXHOST_SAMPLES_DIR "/sample.session"));
    std::string line, last;
    int steps = 0, expectations = 0, headings = 0;
    while (std::getline(session, line)) {
        size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#') {
            // Of the comment lines, those with a number and a full stop, such as "# 1. A relation
            // change", count as headings. The program is expected to print these in its output.
            if (std::regex_search(line, std::regex("^ *# *[0-9]+\\. "))) ++headings;
            continue;
        }
        ++steps;
        // Searching backwards from the first non-space character finds the word exactly there only
        // if the step starts with it, so an indented expect counts as well.
        if (line.rfind("expect ", first) == first) ++expectations;
        // Ends up as the session's last step, which the check below looks for with a pass mark.
        // The sample must therefore end with an expectation.
        last = line;
    }
    int echoed = 0;
    // A step's echo starts with its number in brackets at the start of a line. Other output must
    // not start a line with a bracket, or this count would exceed the steps.
    for (size_t at = r.out.find("\n["); at != std::string::npos; at = r.out.find("\n[", at + 1))
        ++echoed;
    EXPECT_EQ(echoed, steps) << r.out;
    int passed = 0;
    for (size_t at = r.out.find(" ✓\n"); at != std::string::npos; at = r.out.find(" ✓\n", at + 1))
        ++passed;
    EXPECT_EQ(passed, expectations) << "each passing expectation is marked in its step line";
    EXPECT_NE(r.out.find("] " + last + " ✓\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind(VXHOST_SAMPLES_DIR "/sample.json: project P1, ", 0), 0u) << r.out;
    // The settlement and view observers took part: the bill was unlocked by the settlement
    // observer, the question asked with the given answer and remembered, and the view heard the
    // command.
    for (const char* seen :
         {"observers: 10 attached\n  solvane.ui.PwAfterPasteCmdNotify\n",
          "\n  solvane.ui.PwReCalcJsBillCostCmdNotify\n",
          "\n  solvane.ui.CmdNotify.UpdateTfEditorNotify\n",
          "  repaired by PwReCalcJsBillCostCmdNotify:\n  B1  解锁重算: 0 → 1\n",
          "  view: execute forwarded, display refreshed\n", "  box 提示: 甲供材料发生变化",
          "[yes/no] → yes (given)\n  (the answer yes is remembered for the project: the question "
          "is not asked again)\n",
          "\n# 1. A relation change under the locked settlement bill B1\n[9] relation W1 0\n"})
        EXPECT_NE(r.out.find(seen), std::string::npos) << seen << "\n" << r.out;
    // Headings are recognised by the blank line printed before them, which tells them apart from
    // other lines starting with a hash sign.
    int shownHeadings = 0;
    for (size_t at = r.out.find("\n\n# "); at != std::string::npos;
         at = r.out.find("\n\n# ", at + 1))
        ++shownHeadings;
    EXPECT_EQ(shownHeadings, headings);
    // The session ends with its summary.
    std::smatch summary;
    // Fatal on failure, because the number conversions below throw on groups that were not
    // matched. The seventh group is only the plural ending of "boxes", so the sixth is the number
    // of message boxes.
    ASSERT_TRUE(std::regex_search(
        r.out, summary,
        std::regex("\nsession: (\\d+) steps run, (\\d+) commands, (\\d+) undos, (\\d+) redos?, "
                   "(\\d+) expectations passed, 0 failed, (\\d+) message box(es)?, in "
                   "\\d+\\.\\d+ s\n$")))
        << r.out;
    EXPECT_EQ(std::stoi(summary[1]), steps);
    EXPECT_EQ(std::stoi(summary[5]), expectations);
    EXPECT_GT(std::stoi(summary[2]), 0);
    EXPECT_GT(std::stoi(summary[3]), 0);
    EXPECT_GT(std::stoi(summary[6]), 0);

    // Without --verbose: the observers counted, nothing of what the view heard.
    Result plain = Run({});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The text runs straight from the observer count into step 4, which proves that no list of
    // observer names was printed between them.
    EXPECT_NE(plain.out.find("\nobservers: 10 attached\n[4] tree\n"), std::string::npos)
        << plain.out;
    EXPECT_EQ(plain.out.find("view: "), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("solvane.ui."), std::string::npos) << plain.out;
}

TEST_F(VxhostProgram, MalformedEstimateGivesItsPlaceAndStatusTwo) {
    std::string bad = File("bad.json",
                           "{\"id\": \"P1\",\n \"items\": [\n  {\"id\": \"A\", \"type\": 5,\n"
                           "   \"fields\": {\"含量\": tru}}]}");
    Result r = Run({bad, File("s.txt", "show A\n")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Column 24 is the closing brace after "tru", where the literal breaks off. Columns count
    // characters, not bytes: 含 and 量 take three bytes each, so a byte count would give 28.
    EXPECT_EQ(r.err,
              "vxhost: " + bad +
                  ":4:24: items[0].fields.含量: JSON syntax error: syntax error while parsing "
                  "value - invalid literal; last read: '\"含量\": tru}'\n");
    std::string unknown =
        File("unknown.json",
             "{\"id\": \"P1\", \"items\": [{\"id\": \"A\", \"type\": 5, \"proxyOf\": \"B\"}]}");
    r = Run({unknown});
    EXPECT_EQ(r.status, 2);
    // The JSON is well formed here and the fault lies in its meaning, yet the place is still
    // given: column 58 is the opening quote of the value "B".
    EXPECT_EQ(r.err, "vxhost: " + unknown +
                         ":1:58: items[0].proxyOf: only proxies (types 513, 516, 517) and batch "
                         "proxies stand for another node\n");
    r = Run({dir_ + "missing.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vxhost: " + dir_ +
                         "missing.json: cannot read the file: No such file or directory\n");
}

TEST_F(VxhostProgram, FailedExpectationGivesLineValuesAndStatusOne) {
    Result r =
        Run({File("e.json", kEstimate),
             File("s.txt", "set W1 含量 6\nexpect W1 含量 6\nexpect W1 数量 9\nset W1 含量 7\n")});
    EXPECT_EQ(r.status, 1);
    // The line number is that of the step in the session file. 数量 is still 8 although 含量 was set
    // to 6 two lines earlier.
    EXPECT_EQ(r.err, dir_ + "s.txt:3: expect W1 数量: expected \"9\", actual \"8\"\n");
    EXPECT_NE(r.out.find("[3] expect W1 数量 9"), std::string::npos) << r.out;
    // A failed expectation ends the script, so the valid fourth step is not even echoed.
    EXPECT_EQ(r.out.find("[4]"), std::string::npos) << r.out;
}

TEST_F(VxhostProgram, MalformedSessionStepGivesStatusTwo) {
    Result r = Run({File("e.json", kEstimate), File("s.txt", "show W1\nshow W7\n")});
    EXPECT_EQ(r.status, 2);
    // An unknown node makes the step itself unusable, which is status 2, as opposed to the 1 of an
    // expectation that was read properly and did not hold.
    EXPECT_EQ(r.err, dir_ + "s.txt:2: no node \"W7\"\n");
}

// The last printed value of each changed field, and each field the final tree shows, agree.
TEST_F(VxhostProgram, PrintedChangesAgreeWithTheTree) {
    Result r = Run({File("e.json", kEstimate),
                    File("s.txt",
                         "set W1 含量 5 数量 20\nset W2 含量 7 新 x\nundo\nredo\nset B1 数量 1\n"
                         "undo\nset W2 新 y\ntree B1\n")});
    // Fatal on failure: without the header of step 8 in the output, the substr that cuts out the
    // tree would throw.
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::pair<std::string, std::string>, std::string> printed, tree;
    // Only the output before the final tree is scanned for changes, which covers the lines printed
    // by the undo and redo steps too.
    std::istringstream lines(r.out.substr(0, r.out.find("[8] tree B1")));
    std::string line;
    while (std::getline(lines, line)) {
        size_t arrow = line.find(" → ");
        if (line.rfind("  ", 0) != 0 || arrow == std::string::npos) continue;
        // For "  W1  含量: 2 → 5" the second double space is at 4, so the id is the two characters
        // from 2, and the key runs from 6 to the colon. The value follows the arrow.
        size_t gap = line.find("  ", 2);
        size_t colon = line.find(": ", gap);
        // Assigning overwrites, so a field changed several times keeps its last printed value. The
        // arrow's length is taken from the string because it is three bytes long in UTF-8.
        printed[{line.substr(2, gap - 2), line.substr(gap + 2, colon - gap - 2)}] =
            line.substr(arrow + std::string(" → ").size());
    }
    std::istringstream treeLines(r.out.substr(r.out.find("[8] tree B1")));
    // Drops the header line of the step, leaving the node lines.
    std::getline(treeLines, line);
    while (std::getline(treeLines, line)) {
        // A node line is split at white space into id, type and key=value words, so the values
        // used in this session must hold no spaces.
        std::istringstream words(line);
        std::string id, type, field;
        words >> id >> type;
        while (words >> field) {
            // For a word without an equals sign, npos + 1 wraps to 0 and the whole word becomes
            // both key and value. That throws nothing.
            size_t eq = field.find('=');
            tree[{id, field.substr(0, eq)}] = field.substr(eq + 1);
        }
    }
    // The five are 含量 and 数量 of W1, 含量 and 新 of W2, and 数量 of B1. The count guards against a parse
    // that finds too little and would let the loop below pass unnoticed.
    EXPECT_EQ(printed.size(), 5u) << r.out;
    for (auto& [where, value] : printed) {
        auto it = tree.find(where);
        // The change lines write "(none)" for a field that is absent, so a field missing from the
        // tree is compared under the same word.
        std::string shown = it == tree.end() ? "(none)" : it->second;
        EXPECT_EQ(shown, value) << where.first << " " << where.second << "\n" << r.out;
    }
    // Fixed values for the two fields changed last: 新 went from x to y, and 数量 of B1 was set to 1
    // and then undone back to 4.
    EXPECT_EQ(tree[std::make_pair("W2", "新")], "y");
    EXPECT_EQ(tree[std::make_pair("B1", "数量")], "4");
}

// The plug-in's delete command, made by key: the item a proxy stands for goes with the proxy,
// and the other-schemes node loses its reference entry; undo puts everything back.
TEST_F(VxhostProgram, DeleteThroughThePluginAndUndo) {
    std::string estimate = File("e.json", R"({"id": "P1", "items": [
      {"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"}, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 4.0}, "children": [
          {"id": "W1", "type": 5, "fields": {"含量": "2"}}, {"id": "W2", "type": 5, "fields": {"含量": "3"}}]},
        {"id": "B2", "type": 3, "children": [{"id": "X1", "type": 516, "proxyOf": "W2"}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W2"}]}]})");
    Result r = Run({estimate,
                    File("s.txt",
                         "delete X1\nexpect W2 detached\nexpect X1 detached\ntree O1\n"
                         "undo\nexpect W2 attached\nexpect X1 attached\ntree O1\n"),
                    "--verbose"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The match runs from the step's echo to the start of step 2, so an additional or reordered
    // line would break it. The item is reported before its proxy.
    EXPECT_NE(r.out.find("[1] delete X1\n"
                         "  W2  removed from B1\n"
                         "  X1  removed from B2\n"
                         "  (the command asks the views to reload)\n"
                         "  view: execute forwarded, display refreshed\n"
                         "[2]"),
              std::string::npos)
        << r.out;
    // Step 5 follows directly on the line of O1, which shows that the node has no entries left at
    // that point.
    EXPECT_NE(r.out.find("[4] tree O1\n  O1 其他方案\n[5] undo\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[8] tree O1\n  O1 其他方案\n    W2 (reference entry)\n"),
              std::string::npos)
        << r.out;
}

// A delete runs inside the host's delete proxy command, as the application runs it, so the
// settlement observer judges it by the removed items: an owner-supplied item removed from a locked
// settlement bill asks the question, and the answer yes unlocks the bill; undo locks it again.
TEST_F(VxhostProgram, DeleteUnderALockedSettlementBillReachesTheSettlementObserver) {
    std::string estimate = File("e.json", R"({"id": "P1", "properties": {"工程阶段": "竣工结算"},
      "items": [{"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"}, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 4.0, "固定综合单价": 1, "清单状态": "合同内"},
         "children": [{"id": "W1", "type": 5, "fields": {"含量": "2", "供货方": "甲供"}},
                      {"id": "W2", "type": 5, "fields": {"含量": "3", "供货方": "乙供"}}]}]}]})");
    // The undo has to come before the second delete, which needs W1 back in the tree and the bill
    // locked. The second delete takes W1 and W2 together, so an owner-supplied item must also
    // count when it is removed along with another kind.
    Result r = Run({estimate, File("s.txt",
                                   "answer yes\ndelete W1\nexpect W1 detached\n"
                                   "expect B1 解锁重算 1\nundo\nexpect B1 解锁重算 \"\"\n"
                                   "delete W1 W2\nexpect W2 detached\nexpect B1 解锁重算 1\n")});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("  box 提示: 甲供材料发生变化"), std::string::npos) << r.out;
}

TEST_F(VxhostProgram, GeneratedEstimateLoads) {
    Result g = Run({"generate", "--seed", "5", "--items", "2", "--bills", "2", "--sub-projects",
                    "1", "-o", dir_ + "gen.json"});
    ASSERT_EQ(g.status, 0) << g.err;
    // The seed is left out of these options, so the comparison also requires that the node count
    // does not depend on it.
    vxhost::GenerateOptions o =
        vxhost::ParseGenerateOptions({"--items", "2", "--bills", "2", "--sub-projects", "1"});
    std::string count = std::to_string(vxhost::GeneratedNodeCount(o));
    EXPECT_EQ(g.err, dir_ + "gen.json: " + count + " nodes\n");
    Result r = Run({dir_ + "gen.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With no session named, the program loads the estimate, prints this single line and stops.
    EXPECT_EQ(r.out, dir_ + "gen.json: project P1, " + count + " nodes\n");
    Result bad = Run({"generate", "--items", "x"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("vxhost generate: --items: expected a whole number, not \"x\"\n", 0),
              0u)
        << bad.err;
}

TEST_F(VxhostProgram, InteractiveReadsTheSameLanguage) {
    Result r =
        Run({File("e.json", kEstimate), "--interactive"},
            File("in.txt", "help\nset W1 含量 4\nshow W9\nexpect W1 含量 4\nexpect W1 含量 5\n"));
    // The status comes from the failed last expectation. The unknown node W9 before it is
    // reported, but the session reads on.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("  expect <id> <key> <value>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  W1  含量: 2 → 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error: no node \"W9\""), std::string::npos) << r.out;
    // Lines from a file are no typing: no prompts; a failed expectation goes to standard error
    // as in a script.
    EXPECT_EQ(r.out.find("vxhost> "), std::string::npos) << r.out;
    // The exact match also shows that the W9 error went to standard output alone. The line number
    // counts all five input lines, while the summary below counts four steps.
    EXPECT_EQ(r.err, "(interactive):5: expect W1 含量: expected \"5\", actual \"4\"\n");
    EXPECT_NE(r.out.find("\nsession: 4 steps run, 1 command, 0 undos, 0 redos, 1 expectation "
                         "passed, 1 failed, 0 message boxes, in "),
              std::string::npos)
        << r.out;
}

// Option errors give status 2 before anything runs, and so does a report that cannot be kept.
TEST_F(VxhostProgram, UsageErrorsGiveStatusTwo) {
    Result r = Run({"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--frobnicate"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Run({"--help"}).status, 0);
    // The parent directory does not exist, so opening the report fails whatever the user's rights
    // are.
    std::string page = dir_ + "no/such/dir/r.html";
    r = Run({File("e.json", kEstimate), File("s.txt", "set W1 含量 4\n"), "--report", page});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vxhost: cannot write the report " + page + "\n");
    EXPECT_EQ(r.out, "") << "the session did not run";
    // An estimate that does not load leaves no report behind, not even an empty one.
    page = dir_ + "r.html";
    // The temporary directory outlives a test run, so a report left by an earlier run would make
    // the check below fail. Removing a file that is not there does no harm.
    std::remove(page.c_str());
    r = Run({File("bad.json", "{"), File("s.txt", "set W1 含量 4\n"), "--report", page});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::ifstream(page).is_open());
    // A name that is no UTF-8 is printed with its bad byte shown.
    r = Run({dir_ + "missing\xff.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vxhost: " + dir_ +
                         "missing\\xff.json: cannot read the file: No such file or "
                         "directory\n");
    // The batch modes the library knows, and a word when the mode has no effect.
    r = Run({"generate", "--batch-mode", "批次", "--sub-projects", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--batch-mode"), std::string::npos) << r.err;
    // A known mode without sub-projects is only worth a note: the estimate is generated and the
    // status is 0. Only the start of standard error is compared, as other text may follow the
    // note.
    r = Run({"generate", "--batch-mode", "框招批次清单", "-o", dir_ + "g.json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("vxhost generate: note: --batch-mode has no effect without "
                          "--sub-projects\n",
                          0),
              0u)
        << r.err;
}

}  // namespace

// Sessions that once ended with the wrong values after an undo: each now runs through, its last
// expectation included.
TEST_F(VxhostProgram, RegressionSessionsRunThrough) {
    for (const char* name :
         {"u1-proxy-relation", "u2-empty-code", "u3-hypc-scheme-proxy", "u5-hypc-proxy-parent",
          "s1-split-prices", "m1-relation-total-to-total", "m2-amount-text-refused",
          "m3-proxy-content", "d1-delete-undo-split-flag", "c1-edition-code-growth",
          "c2-paste-bill-without-full-code", "p1-precision-keeps-amounts", "p2-precision-redo",
          "p3-precision-redo-update-all", "p4-precision-scheme-amounts"}) {
        // Names the session in a failure message, which the shared assertions below could not tell
        // otherwise.
        SCOPED_TRACE(name);
        const std::string base = std::string(VXPW_TEST_DATA_DIR "/regressions/") + name;
        Result r = Run({base + ".json", base + ".session"});
        // The checking is done by the expectations inside each session: one that fails would give
        // status 1 and a message on standard error.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// Sessions with a step that holds no valid value: refused with the step's line and status 2
// before any step runs, nothing printed of the steps.
TEST_F(VxhostProgram, RegressionSessionsWithNoValidValueAreRefused) {
    const struct {
        const char* name;
        // Starts at the colon before the line number, since the session's path is put in front of
        // it when comparing.
        const char* message;
    } cases[] = {
        {"h1-number-inf", ":4: 数量:number: \"inf\" is no finite number\n"},
        {"h2-unknown-kind-suffix",
         ":4: unknown kind \"bogus\" in \"数量:bogus\" (a key takes :flag, :number or :text)\n"},
        {"h3-session-not-utf8",
         ":4: the byte \\xe9 at column 11 is no UTF-8 (a session is written in UTF-8)\n"},
        {"h4-flag-not-whole", ":4: 数量:flag: \"1.5\" is no whole number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = std::string(VXPW_TEST_DATA_DIR "/regressions/") + c.name;
        Result r = Run({base + ".json", base + ".session"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, base + ".session" + c.message);
        // Standard output is searched for step echoes and a summary instead of being required to
        // be empty, so a line about the loaded estimate is allowed.
        EXPECT_EQ(r.out.find("\n["), std::string::npos) << "no step ran:\n" << r.out;
        EXPECT_EQ(r.out.find("session: "), std::string::npos) << r.out;
    }
}

// Damaged input: a clear message and status 2, never an abort.
TEST_F(VxhostProgram, DamagedInputGivesAClearErrorAndStatusTwo) {
    const std::string key = VXPW_TEST_DATA_DIR "/regressions/abort-key-utf8.json";
    const std::string estimate = File("e.json", kEstimate);
    // The directory is given once as the estimate and once as the session after a valid estimate,
    // so both arguments are covered. In the expected text the bytes EF BF BD are U+FFFD, the
    // replacement character printed where the key is ill-formed.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{key},
         "vxhost: " + key +
             ":1:21: properties[\"a b\xEF\xBF\xBD\"]: JSON syntax error: syntax error while "
             "parsing object key - invalid string: ill-formed UTF-8 byte; last read: '\"a "
             "b\xEF\xBF\xBD\xEF\xBF\xBD'; expected string literal\n"},
        {{::testing::TempDir()},
         "vxhost: " + ::testing::TempDir() + ": is a directory, not a file\n"},
        {{estimate, ::testing::TempDir()},
         "vxhost: " + ::testing::TempDir() + ": is a directory, not a file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Run takes an initializer list, which cannot be made from a vector at run time, so the
        // call is written out for one and two arguments. A case with more would lose the rest.
        Result r = c.args.size() == 1 ? Run({c.args[0]}) : Run({c.args[0], c.args[1]});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}
