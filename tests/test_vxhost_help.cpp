// What the host program tells about itself: the help of each verb, the word likely meant for a
// mistyped one, the classes the factory makes per registration key and the versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "frame/plugin_api.h"
#include "vxhost/classes.h"
#include "vxhost/session.h"
#include "vxhost/suggest.h"
#include "vxhost/verb_help.h"

namespace {

// Every verb of the verb table is explained, with an example whose lines are steps of that verb
// with a number of arguments the verb takes.
TEST(VxhostHelp, EveryVerbHasAnExampleOfItself) {
    for (const vxhost::Verb& v : vxhost::Verbs()) {
        std::ostringstream out;
        ASSERT_TRUE(vxhost::PrintVerbHelp(out, v.name)) << v.name;
        EXPECT_NE(out.str().find("Example:"), std::string::npos) << v.name << "\n" << out.str();
        std::istringstream example(vxhost::VerbExample(v.name));
        std::string line;
        int own = 0;
        while (std::getline(example, line)) {
            std::vector<std::string> words = vxhost::SplitWords(line);
            ASSERT_FALSE(words.empty()) << v.name;
            const vxhost::Verb* verb = vxhost::FindVerb(words[0]);
            ASSERT_NE(verb, nullptr) << v.name << ": " << line;
            int args = static_cast<int>(words.size()) - 1;
            EXPECT_GE(args, verb->minArgs) << line;
            if (verb->maxArgs >= 0) {
                EXPECT_LE(args, verb->maxArgs) << line;
            }
            own += words[0] == v.name;
        }
        EXPECT_GT(own, 0) << "the example of " << v.name << " uses it";
    }
    std::ostringstream none;
    EXPECT_FALSE(vxhost::PrintVerbHelp(none, "frobnicate"));
    EXPECT_EQ(none.str(), "");
}

TEST(VxhostHelp, NearestWordIsOneOrTwoEditsAwayAndUnique) {
    const std::vector<std::string> verbs = vxhost::VerbNames();
    struct Case {
        const char* typed;
        const char* meant;  // "": nothing suggested
    };
    for (const Case& c : std::vector<Case>{
             {"modfy", "modify"},        // a letter dropped
             {"mdoify", "modify"},       // neighbours swapped
             {"exepct", "expect"},       // neighbours swapped
             {"precison", "precision"},  // a letter dropped
             {"shwo", "show"},
             {"und", "undo"},
             {"ed", ""},  // redo? no: too short to guess from two edits
             {"frobnicate", ""},
             {"modify", ""},  // the word itself: nothing to suggest
             {"", ""},
         })
        EXPECT_EQ(vxhost::Nearest(c.typed, verbs), c.meant) << c.typed;
    // Two words equally near: none is guessed.
    EXPECT_EQ(vxhost::Nearest("ab", {"aa", "bb"}), "");
    EXPECT_EQ(vxhost::DidYouMean("--reprot", {"--report", "--color"}),
              " (did you mean \"--report\"?)");
}

// The class each key makes, as the factory makes it (not just "an object").
TEST(VxhostClasses, EachKeyMakesItsClass) {
    const std::map<std::wstring, std::pair<std::string, std::string>> expected = {
        {vxpw::keys::kBundleActivator, {"CVxPwCommonCmdBundleActivator", "bundle activator"}},
        {vxpw::keys::kDeleteWstCmd, {"CDeleteWstCmd_PW", "command"}},
        {vxpw::keys::kSetPrecisionCmdExt, {"CPwSetPrecisionCmd", "command"}},
        {vxpw::keys::kReCalcJsBillCostNotify, {"CPwReCalcJsBillCostCmdNotify", "observer"}},
        {vxpw::keys::kUpdateWastViewNotify, {"CPwUpdateWastViewNotify", "observer"}},
        {vxpw::keys::kPrecisionNotify, {"CPwPrecisionCmdNotify", "observer"}},
        {vxpw::keys::kSignBillCodeNotify, {"CPwSignBillCodeNotify", "observer"}},
        {vxpw::keys::kModifyItemLayerNotify, {"CVxPwModifyItemLayerCmdNotify", "observer"}},
        {vxpw::keys::kAfterPasteNotify, {"CPwAfterPasteCmdNotify", "observer"}},
        {vxpw::keys::kSchemeModifySignNotify, {"CPwSchemeModifySignCmdNotify", "observer"}},
        {vxpw::keys::kSelfWastNotify, {"CPwSelfWastCmdNotify", "observer"}},
        {vxpw::keys::kAddWastNotify, {"CPwAddWastCmdNotify", "observer"}},
        {vxpw::keys::kAddProjectItemNotify, {"CPwAddProjectItemCmdNotify", "observer"}},
    };
    ASSERT_EQ(expected.size(), vxpw::kRegistrationKeyCount) << "thirteen distinct keys";
    for (const wchar_t* key : vxpw::kRegistrationKeys) {
        std::unique_ptr<sof::framework::IObject> object(createObject(key));
        ASSERT_NE(object, nullptr);
        auto it = expected.find(key);
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(vxhost::ClassName(*object), it->second.first);
        EXPECT_EQ(vxhost::RoleOf(*object), it->second.second);
    }
    std::ostringstream out;
    EXPECT_EQ(vxhost::ListClasses(createObject, out), 0);
    EXPECT_EQ(out.str().find("(null)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("solvane.ui.PwPrecisionCmdNotify"), std::string::npos);
    EXPECT_NE(out.str().find("CPwPrecisionCmdNotify"), std::string::npos);
    // A factory that makes nothing is told, with status 2.
    std::ostringstream none;
    EXPECT_EQ(vxhost::ListClasses(
                  [](const wchar_t*) -> sof::framework::IObject* { return nullptr; }, none),
              2);
    EXPECT_NE(none.str().find("(null)"), std::string::npos);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// vxhost --version names its own version and the loaded library's, the same package version; the
// library file carries it and its SONAME the major version.
TEST(VxhostVersion, ProgramAndLibraryTellThePackageVersion) {
    std::string out = ::testing::TempDir() + "vxhost_version_out";
    ASSERT_EQ(std::system(("'" VXHOST_PATH "' --version >'" + out + "'").c_str()), 0);
    std::smatch m;
    std::string text = Slurp(out);
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex(R"(^vxhost (\d+)\.(\d+)\.(\d+)\nplug-in library (\d+\.\d+\.\d+), )")))
        << text;
    const std::string version = m[1].str() + "." + m[2].str() + "." + m[3].str();
    EXPECT_EQ(m[4].str(), version);
    EXPECT_EQ(std::string(vxpwLibraryVersion()), version);
    const std::string plugin = VXPW_PLUGIN_PATH;
    EXPECT_EQ(plugin.substr(plugin.size() - version.size() - 4), ".so." + version);
    const std::string soname = "libVxPwCommonCmd.so." + m[1].str();
    for (const std::string& library :
         {plugin, plugin.substr(0, plugin.rfind('/') + 1) + "libvxpwhost.so." + version}) {
        std::string dynamic = ::testing::TempDir() + "vxhost_version_readelf";
        ASSERT_EQ(std::system(("readelf -d '" + library + "' >'" + dynamic + "'").c_str()), 0);
        std::string name =
            library.find("vxpwhost") != std::string::npos ? "libvxpwhost.so." + m[1].str() : soname;
        EXPECT_NE(Slurp(dynamic).find("Library soname: [" + name + "]"), std::string::npos)
            << library;
    }
}

}  // namespace
