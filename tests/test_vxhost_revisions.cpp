// The host program's scheme and revision output: signs and hashes of a scheme, revision records.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frame/object_creator.h"
#include "standin/field_reads.h"
#include "tests/session_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// The tests change SI1, an item inside the scheme S1, so that the effect on the scheme around it
// can be seen as well.
const char* const kEstimate = R"({"id": "P1", "properties": {"启用修订": "1"},
  "edition": {"plugin": "Velmar插件", "area": "Velmar版"},
  "schemes": [
    {"id": "S1", "type": 512, "fields": {"名称": "典型方案"}, "children": [
      {"id": "SI1", "type": 514,
       "fields": {"名称": "接地", "资源库名称": "Velmar配网工程典型造价模块库"}}]}]})";

class VxhostRevisionsTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        // The base class is set up first, since Load works on what it prepares.
        SessionTest::SetUp();
        Load(kEstimate);
    }
    // Searches the output of all steps so far, so a match does not tell which step printed it.
    bool Printed(const std::string& text) { return out_.str().find(text) != std::string::npos; }
};

}  // namespace

TEST_F(VxhostRevisionsTest, ShowGivesSchemeSignsAndHashesAndRevisionsListsTheRecords) {
    ASSERT_EQ(
        Script("revisions\n"
               "set S1 hashvalue:flag 1 aftstarhashvalue:flag 5 stathashvalue:flag 5\n"
               "set SI1 名称 接地装置\nshow S1\nshow SI1\nrevisions\nundo\nrevisions\nshow S1\n"
               "revisions 其他模块\n"),
        0)
        << err_.str() << out_.str();
    host::HostNode* s1 = Node(L"S1");
    // Computed after the script, on the state the undo left, and compared with the figure the
    // program printed for the content.
    int stat = CVxPwModelToolkit::GetSchemeHashVal(s1, true);
    int confirmed = host::FieldInt(s1, L"hashvalue");
    // The script stored 1, 5 and 5 in the three hash fields. Renaming SI1 must replace the 1, so
    // this guards against comparing with the value the script wrote.
    ASSERT_NE(confirmed, 1);
    std::string hashes = ", aftstarhashvalue 0, stathashvalue 5; the content gives ";
    // The undo does not take the first record away but adds a second one with the names reversed,
    // while the sign on S1 is cleared.
    for (const std::string& seen : std::vector<std::string>{
             "[1] revisions\n  配网工程量修订: no records\n",
             "  SI1  LastEditTag: (none) → 改\n  S1  标记: (none) → 修\n",
             "    signs: 修\n    hashes: hashvalue " + std::to_string(confirmed) + hashes,
             "  配网工程量修订: 1 record(s)\n  SI1  接地装置的名称由“接地”更改为“接地装置”  [改]\n",
             "  S1  标记: 修 → \"\"\n",
             "    signs: (none)\n",
             "  配网工程量修订: 2 record(s)\n  SI1  接地装置的名称由“接地”更改为“接地装置”  [改]\n"
             "  SI1  接地的名称由“接地装置”更改为“接地”  [改]\n",
             "  其他模块: no records\n",
             ", stat " + std::to_string(stat) + "\n",
         })
        EXPECT_TRUE(Printed(seen)) << seen << "\n" << out_.str();
    // Only schemes get the lines.
    std::string shownItem = out_.str().substr(out_.str().find("[5] show SI1"));
    // Cuts the output to step 5 alone, because the neighbouring steps print signs for S1.
    EXPECT_EQ(shownItem.substr(0, shownItem.find("[6]")).find("signs:"), std::string::npos);
}
