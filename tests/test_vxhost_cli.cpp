// The host program's command line, progress line and colour choice, in process.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "vxhost/cli.h"
#include "vxhost/progress.h"
#include "vxhost/terminal.h"

namespace {

using vxhost::ColourMode;
using vxhost::CommandLine;
using Action = vxhost::CommandLine::Action;

// Runs the parser on string streams in place of the real output and error streams, so a test can
// check what goes to which. A caller that leaves out or err null drops that text and checks just
// the returned CommandLine.
CommandLine Parse(const std::vector<std::string>& args, std::string* out = nullptr,
                  std::string* err = nullptr) {
    std::ostringstream o, e;
    CommandLine line = vxhost::ParseCommandLine(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return line;
}

// Today's forms and the subcommands read the same way.
TEST(VxhostCommandLine, FormsAndSubcommands) {
    // One row per spelling: the arguments, then the values the parse must yield. An empty
    // estimate, session or report means that the argument was not given.
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string estimate, session;
        bool interactive;
        std::string report;
        ColourMode colour;
    };
    const auto Auto = ColourMode::Auto;
    // The temporary vector lives until the loop ends, so the reference c stays valid in the body.
    for (const Case& c : std::vector<Case>{
             {{}, Action::Run, "", "", false, "", Auto},
             {{"e.json"}, Action::Run, "e.json", "", false, "", Auto},
             {{"e.json", "s.txt"}, Action::Run, "e.json", "s.txt", false, "", Auto},
             {{"e.json", "-"}, Action::Run, "e.json", "-", false, "", Auto},
             // Paths that begin with "/" are no options, on Windows too.
             {{"/data/估算.json", "/data/s.txt"},
              Action::Run,
              "/data/估算.json",
              "/data/s.txt",
              false,
              "",
              Auto},
             {{"e.json", "--interactive"}, Action::Run, "e.json", "", true, "", Auto},
             {{"-i"}, Action::Run, "", "", true, "", Auto},
             {{"run", "e.json", "s.txt", "--report", "r.html"},
              Action::Run,
              "e.json",
              "s.txt",
              false,
              "r.html",
              Auto},
             {{"e.json", "s.txt", "--color", "never"},
              Action::Run,
              "e.json",
              "s.txt",
              false,
              "",
              ColourMode::Never},
             {{"--report", "r.html", "--color", "always"},
              Action::Run,
              "",
              "",
              false,
              "r.html",
              ColourMode::Always},
             {{"--classes"}, Action::Classes, "", "", false, "", Auto},
             {{"classes"}, Action::Classes, "", "", false, "", Auto},
             {{"--version"}, Action::Version, "", "", false, "", Auto},
         }) {
        std::string err;
        CommandLine line = Parse(c.args, nullptr, &err);
        // The arguments label each expectation, because the loop goes on after a failed row and
        // the values alone would not tell which row it was.
        std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(line.action, c.action) << what << err;
        EXPECT_EQ(line.run.estimate, c.estimate) << what;
        EXPECT_EQ(line.run.session, c.session) << what;
        EXPECT_EQ(line.run.interactive, c.interactive) << what;
        EXPECT_EQ(line.run.report, c.report) << what;
        EXPECT_EQ(line.run.colour, c.colour) << what;
    }
    // The sizes of generate land in their own part of the result, so they are checked apart from
    // the table: "4" arrives as the number 4, and -o fills output.
    CommandLine g = Parse({"generate", "--items", "4", "--compact", "-o", "g.json"});
    EXPECT_EQ(g.action, Action::Generate);
    EXPECT_EQ(g.generate.items, 4);
    EXPECT_TRUE(g.generate.compact);
    EXPECT_EQ(g.generate.output, "g.json");
}

// Each error names what was wrong and gives status 2; nothing is run.
TEST(VxhostCommandLine, ErrorsNameTheOptionAndGiveStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        // A piece of the error text, found anywhere in it. Where the piece ends in a newline it
        // also fixes the end of the message: for --frobnicate no suggestion may follow, while
        // --reprot must be followed by one.
        const char* named;
    };
    for (const Case& c : std::vector<Case>{
             {{"--frobnicate"},
              "vxhost run: The following argument was not expected: "
              "--frobnicate\n"},
             {{"e.json", "s.txt", "-i"}, "--interactive"},
             {{"run", "--report"}, "--report"},
             {{"run", "--color", "blue"}, "--color: blue not in {auto,always,never}"},
             {{"classes", "extra"}, "extra"},
             {{"generate", "--items", "x"},
              "vxhost generate: --items: expected a whole number, not \"x\"\n"},
             {{"generate", "--depth", "-1"}, "--depth"},
             {{"generate", "--items", "1000000", "--bills", "1000000"},
              "vxhost generate: more than 20,000,000 nodes; choose smaller sizes\n"},
             // A mistyped option, subcommand or verb names the one likely meant.
             {{"e.json", "--reprot", "r.html"},
              "not expected: --reprot (did you mean \"--report\"?)\n"},
             {{"generate", "--item", "3"}, "(did you mean \"--items\"?)"},
             {{"generat", "--items", "3"},
              "vxhost: no subcommand or estimate file \"generat\" (did you mean \"generate\"?)\n"},
             {{"help", "modfy"}, "vxhost help: no verb \"modfy\" (did you mean \"modify\"?)"},
             {{"help", "frobnicate"}, "vxhost help: no verb \"frobnicate\" (vxhost help lists"},
             {{"--version", "x"}, "--version takes no other arguments"},
         }) {
        std::string out, err;
        CommandLine line = Parse(c.args, &out, &err);
        std::string what = ::testing::PrintToString(c.args);
        // The parser does not end the process itself: it returns Exit with the status for the
        // caller to use.
        EXPECT_EQ(line.action, Action::Exit) << what;
        EXPECT_EQ(line.status, 2) << what;
        EXPECT_NE(err.find(c.named), std::string::npos) << what << "\n" << err;
        // Error text must stay off the output stream, where it could mix with results that are
        // piped on.
        EXPECT_EQ(out, "") << what;
    }
}

// Help that was asked for is a success: it goes to the output stream with status 0, unlike the
// usage errors above, which go to the error stream with status 2.
TEST(VxhostCommandLine, HelpForEachSubcommand) {
    struct Case {
        std::vector<std::string> args;
        // Pieces that must each occur in the help text; their order is not checked.
        std::vector<const char*> shows;
    };
    for (const Case& c : std::vector<Case>{
             {{"--help"}, {"Usage: vxhost [OPTIONS] SUBCOMMAND", "run", "generate", "classes"}},
             {{"run", "--help"},
              {"Usage: vxhost run", "ESTIMATE", "SESSION", "--interactive", "--report", "--color"}},
             {{"e.json", "-h"}, {"Usage: vxhost run"}},
             {{"generate", "--help"}, {"Usage: vxhost generate", "--seed", "--sub-projects", "-o"}},
             {{"classes", "--help"}, {"Usage: vxhost classes"}},
             // help is the verb list of the session language, not a file name.
             {{"help"}, {"The verbs of a session", "  modify <id> <key> <value>", "  quit"}},
             {{"help", "precision"},
              {"  precision <type> <unit> <places>", "Example:\n    precision 消耗量 kg 3\n"}},
         }) {
        std::string out, err;
        CommandLine line = Parse(c.args, &out, &err);
        EXPECT_EQ(line.action, Action::Exit);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(err, "");
        for (const char* s : c.shows) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    }
}

// A clock the test moves by hand.
struct FakeClock {
    double now = 100.0;
    vxhost::Progress::Clock Fn() {
        // The function returned holds a pointer to this clock and reads now at each call, so the
        // clock must outlive the Progress that uses it and must not be moved meanwhile.
        return [this] { return now; };
    }
};

TEST(VxhostProgress, QuietInTheFirstSecondThenDrawnAndClearedAtTheEnd) {
    FakeClock clock;
    // Stands in for the terminal's line and collects the raw control characters too.
    std::ostringstream line;
    {
        vxhost::Progress p(&line, "vxhost: loading e.json", clock.Fn());
        p.Phase("checking", 2000, "bytes");
        clock.now += 0.5;
        p.Update(500);
        EXPECT_EQ(line.str(), "") << "work shorter than a second shows nothing";
        // Now 1.1 seconds after the start, so the next update may draw: 1,000 of 2,000 is 50%.
        clock.now += 0.6;
        p.Update(1000);
        EXPECT_EQ(line.str(),
                  "\rvxhost: loading e.json: checking 50% (1,000 of 2,000 bytes)\x1b[K");
        // Emptied so that the next check sees just what is written from here on.
        line.str("");
        clock.now += 0.05;
        p.Update(1500);
        EXPECT_EQ(line.str(), "") << "at most ten times a second";
        // Drawn though only 0.05 seconds have passed since the last drawing. With a total of 0
        // there is no percentage to work out, so neither the counts nor the unit appear.
        p.Phase("building", 0, "nodes");
        EXPECT_EQ(line.str(), "\rvxhost: loading e.json: building\x1b[K")
            << "a new phase shows at once";
        line.str("");
    }
    // Leaving the block destroyed p, which wrote this: back to the line's start, then erase to its
    // end.
    EXPECT_EQ(line.str(), "\r\x1b[K") << "the line is cleared at the end";
    std::ostringstream quick;
    {
        // The clock stands still in this block, so no time passes for this Progress and its end
        // has nothing to clear.
        vxhost::Progress p(&quick, "quick", clock.Fn());
        p.Phase("checking", 10);
        p.Update(10);
    }
    EXPECT_EQ(quick.str(), "") << "nothing drawn, nothing cleared";
    // A null stream turns the display off; the update five seconds later, when a drawing would be
    // due, must cope with that.
    vxhost::Progress silent(nullptr, "silent", clock.Fn());
    clock.now += 5;
    silent.Update(1);
    EXPECT_TRUE(silent.Silent());
}

#if !defined(_WIN32)
// POSIX pipes and environment.
TEST(VxhostColour, NoColorAndTheChoiceOfMode) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char* saved = std::getenv("NO_COLOR");
    // Copied before the environment changes, since setenv and unsetenv may invalidate the pointer
    // getenv returned.
    std::string keep = saved ? saved : "";
    setenv("NO_COLOR", "1", 1);
    EXPECT_FALSE(vxhost::UseColour(ColourMode::Auto, fds[1]));
    // Always outweighs both NO_COLOR, still set here, and the pipe.
    EXPECT_TRUE(vxhost::UseColour(ColourMode::Always, fds[1])) << "asked for by option";
    // With the variable gone, the next result for Auto rests on the pipe alone.
    unsetenv("NO_COLOR");
    EXPECT_FALSE(vxhost::UseColour(ColourMode::Auto, fds[1])) << "a pipe is no terminal";
    EXPECT_FALSE(vxhost::UseColour(ColourMode::Never, fds[1]));
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (saved) setenv("NO_COLOR", keep.c_str(), 1);
    close(fds[0]);
    close(fds[1]);
    // Just the escape sequences go: the red "2" becomes a plain 2, while the spaces, the arrow and
    // the Chinese text stay as they were.
    EXPECT_EQ(vxhost::StripSgr("\x1b[1mW1\x1b[0m  含量: \x1b[31m2\x1b[0m → \x1b[32m4\x1b[0m"),
              "W1  含量: 2 → 4");
}
#endif

}  // namespace
