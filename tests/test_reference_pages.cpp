// The reference pages in docs/ name all that the code accepts: the session language's page every
// verb of the verb table with its usage and options, the estimate format's page every key the
// loader takes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// The page as its text reads, "\|" (a bar inside a table cell) as "|".
std::string Page(const std::string& name) {
    std::ifstream in(std::string(VXPW_TEST_DATA_DIR "/../../docs/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    EXPECT_FALSE(page.empty()) << name;
    return std::regex_replace(page, std::regex(R"(\\\|)"), "|");
}

TEST(ReferencePages, SessionLanguageNamesEveryVerbWithItsUsageAndOptions) {
    const std::string page = Page("session-language.md");
    for (const vxhost::Verb& v : vxhost::Verbs()) {
        std::string usage = "`" + std::string(v.name) + (*v.args ? " " + std::string(v.args) : "");
        EXPECT_NE(page.find(usage), std::string::npos)
            << "the usage of " << v.name << ": " << usage;
        const std::string args = v.args;
        static const std::regex option("--[a-z-]+");
        for (auto o = std::sregex_iterator(args.begin(), args.end(), option);
             o != std::sregex_iterator(); ++o)
            EXPECT_NE(page.find("`" + o->str()), std::string::npos) << v.name << " " << o->str();
    }
    for (const char* word : {"--interactive", "--report", "--color", ":flag", ":number", ":text"})
        EXPECT_NE(page.find(word), std::string::npos) << word;
}

TEST(ReferencePages, EstimateFormatNamesEveryKeyTheLoaderTakes) {
    const std::string page = Page("estimate-format.md");
    size_t keys = 0;
    for (const auto& [object, names] : vxhost::EstimateFileKeys()) {
        // Object keys stand in code (`id`), line types and columns as the line model names them.
        const bool code = object.rfind("lineParams", 0) != 0;
        for (const std::string& key : names) {
            if (key.empty()) continue;
            EXPECT_NE(page.find(code ? "`" + key + "`" : key), std::string::npos)
                << object << ": " << key;
            ++keys;
        }
    }
    EXPECT_GT(keys, 50u);
}

}  // namespace
