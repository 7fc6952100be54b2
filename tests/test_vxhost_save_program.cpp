// Saving from the host program: the save verb, --save/-o, --in-place and --compact, the question
// when quitting with changes not saved, and a session that never writes its input unless asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

const char* const kEstimate = R"({"id": "P1", "items": [
  {"id": "B1", "type": 3, "fields": {"数量": 4.0}, "children": [
    {"id": "W1", "type": 5, "fields": {"含量": "2", "数量": 8.0}}]}]})";

class VxhostSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "vxhost_save_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
        estimate_ = File("e.json", kEstimate);
    }
    std::string File(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + name, std::ios::binary) << text;
        return dir_ + name;
    }
    Result Run(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string in = File("stdin.txt", input);
        std::string command = std::string("'") + VXHOST_PATH + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " <'" + in + "' >'" + dir_ + "out' 2>'" + dir_ + "err'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ + "out"), Slurp(dir_ + "err")};
    }
    // The files of the folder: a failing save leaves no temporary file behind.
    std::string Listing() {
        const std::string listing = dir_.substr(0, dir_.size() - 1) + "_listing";
        std::system(("ls -A '" + dir_ + "' > '" + listing + "'").c_str());
        return Slurp(listing);
    }
    std::string dir_, estimate_;
};

// Where a run writes, and what it refuses: the estimate itself only with --in-place.
TEST_F(VxhostSave, ARunWritesWhereItIsToldAndNeverItsInputUnlessAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the estimate and the session
        const char* session;
        int status;
        const char* written;  // the file that holds the change afterwards; "" none
        const char* message;  // in the error output
    };
    const Case cases[] = {
        {"save to", {"--save", "OUT"}, "set W1 含量 4\n", 0, "out.json", ""},
        {"-o", {"-o", "OUT"}, "set W1 含量 4\n", 0, "out.json", ""},
        {"in place", {"--in-place"}, "set W1 含量 4\n", 0, "e.json", ""},
        {"save step to a file", {}, "set W1 含量 4\nsave DIR/other.json\n", 0, "other.json", ""},
        {"save step without a file",
         {},
         "set W1 含量 4\nsave\n",
         2,
         "",
         "save: name the file to save to (save <file>); a session writes its estimate back only "
         "with --in-place, or to --save FILE"},
        {"save step with --in-place", {"--in-place"}, "set W1 含量 4\nsave\n", 0, "e.json", ""},
        {"--save naming the estimate",
         {"--save", "EST"},
         "set W1 含量 4\n",
         2,
         "",
         "is the estimate itself; --in-place writes back to it"},
        {"a failed expectation",
         {"-o", "OUT"},
         "set W1 含量 4\nexpect W1 含量 5\n",
         1,
         "",
         "out.json not written: the session did not run through"},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string session = File("s.txt", c.session);
        std::vector<std::string> args{"run", estimate_, session};
        for (std::string a : c.args) {
            if (a == "OUT") a = dir_ + "out.json";
            if (a == "EST") a = estimate_;
            args.push_back(a);
        }
        std::string text = Slurp(session);
        for (size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 4, dir_);
        File("s.txt", text);
        const Result r = Run(args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        for (const char* file : {"e.json", "out.json", "other.json"}) {
            const bool changed = Slurp(dir_ + file).find("\"含量\": \"4\"") != std::string::npos;
            EXPECT_EQ(changed, std::string(file) == c.written) << c.name << ": " << file;
        }
        if (*c.written == 0) {
            EXPECT_EQ(Slurp(estimate_), kEstimate) << c.name;
        }
    }
}

TEST_F(VxhostSave, TheSaveOptionsAreInTheHelpAndExcludeEachOther) {
    const Result help = Run({"run", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-o,--save FILE", "--in-place", "--compact"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
    const Result both = Run({estimate_, "--save", dir_ + "x.json", "--in-place"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

TEST_F(VxhostSave, TheBundledSampleIsNeverWrittenInPlace) {
    const Result r = Run({"--in-place"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "vxhost: --in-place: the bundled sample is not written; --save FILE names a "
              "file\n");
}

// Without a session the estimate is written as loaded: a second save of the saved file is the
// same file byte for byte, indented or compact.
TEST_F(VxhostSave, ASaveWithoutChangesGivesTheSameFileAgain) {
    for (const char* compact : {"", "--compact"}) {
        std::vector<std::string> first{estimate_, "-o", dir_ + "a.json"};
        std::vector<std::string> second{dir_ + "a.json", "-o", dir_ + "b.json"};
        if (*compact) {
            first.push_back(compact);
            second.push_back(compact);
        }
        ASSERT_EQ(Run(first).status, 0);
        ASSERT_EQ(Run(second).status, 0);
        EXPECT_EQ(Slurp(dir_ + "a.json"), Slurp(dir_ + "b.json"));
        EXPECT_EQ(Slurp(dir_ + "a.json").find("\n") == Slurp(dir_ + "a.json").size() - 1,
                  *compact != 0);
    }
}

// At the prompt, quit (or the end of input) with changes not saved asks whether to save them.
TEST_F(VxhostSave, QuittingWithChangesNotSavedAsks) {
    struct Case {
        const char* name;
        const char* input;
        bool asked;
        bool saved;
    };
    const Case cases[] = {
        {"yes", "set W1 含量 4\nquit\nyes\n", true, true},
        {"no", "set W1 含量 4\nquit\nno\n", true, false},
        {"cancel, then save", "set W1 含量 4\nquit\ncancel\nsave\nquit\n", true, true},
        {"end of input", "set W1 含量 4\n", true, false},
        {"saved already", "set W1 含量 4\nsave\nquit\n", false, true},
        {"undone", "set W1 含量 4\nundo\nquit\n", false, false},
        {"no change", "show W1\nquit\n", false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        const Result r = Run({estimate_, "-i"}, c.input);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        // Standard input is no terminal, so the question is not written; an answer it did not
        // read would run as a step and fail.
        EXPECT_EQ(r.out.find("error:"), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.find("not saved") != std::string::npos, c.asked && !c.saved)
            << c.name << "\n"
            << r.out;
        EXPECT_EQ(Slurp(estimate_).find("\"含量\": \"4\"") != std::string::npos, c.saved)
            << c.name << "\n"
            << r.out;
    }
}

// A save that cannot be written says why, changes nothing and leaves no temporary file; a file
// saved in place keeps its permissions, and a link stays a link.
TEST_F(VxhostSave, AFailingSaveSaysWhyAndChangesNothing) {
    const std::string session = File("s.txt", "set W1 含量 4\n");
    Result r = Run({estimate_, session, "-o", dir_ + "no/such/dir/out.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot save to " + dir_ + "no/such/dir/out.json"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    std::system(("mkdir '" + dir_ + "folder'").c_str());
    r = Run({estimate_, session, "-o", dir_ + "folder"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot save to " + dir_ + "folder: is a directory"), std::string::npos)
        << r.err;
    EXPECT_EQ(Slurp(estimate_), kEstimate);
    EXPECT_EQ(Listing(), "e.json\nerr\nfolder\nout\ns.txt\nstdin.txt\n");
}

TEST_F(VxhostSave, SavingInPlaceKeepsPermissionsAndLinks) {
    chmod(estimate_.c_str(), 0640);
    std::system(("ln -s e.json '" + dir_ + "link.json'").c_str());
    const std::string session = File("s.txt", "set W1 含量 4\n");
    ASSERT_EQ(Run({dir_ + "link.json", session, "--in-place"}).status, 0);
    struct stat info {};
    ASSERT_EQ(lstat((dir_ + "link.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(estimate_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(Slurp(estimate_).find("\"含量\": \"4\""), std::string::npos);
    EXPECT_TRUE(Exists(dir_ + "link.json"));
}

}  // namespace
