// A fixture for sessions on a small estimate with every observer of the plug-in attached: the
// cases the random sessions found, and the damaged-content cases.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "standin/model.h"
#include "tests/fixture.h"
#include "tests/project_state.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace vxtest {

class SessionCaseTest : public HostTest {
protected:
    void Load(const char* estimate) {
        project_ = vxhost::LoadEstimate(estimate, "e.json").project;
        session_ = std::make_unique<vxhost::Session>(*project_, &createObject, out_, err_);
        observers_ = std::make_unique<EveryObserver>(*session_);
    }
    void TearDown() override {
        observers_.reset();
        session_.reset();
        out_.str("");
        err_.str("");
        HostTest::TearDown();
    }
    void Run(const std::string& lines) {
        std::istringstream in(lines);
        ASSERT_EQ(session_->RunScript(in, "s.txt"), 0) << err_.str() << out_.str();
    }
    // The differences from the state given, as text ("" when there are none); with outOfTree
    // the nodes out of the tree count too, but for those made since.
    static std::string Changed(const ProjectState& before, bool outOfTree = false) {
        if (!outOfTree) return Describe(Differences(before, StateOfAll()));
        return Describe(Differences(before, WithoutNewOutOfTree(StateOfAll(true), before)));
    }
    HostNode* Node(const char* id) const { return host::HostModel::Get().FindNode(FromUtf8(id)); }

    host::HostProject* project_ = nullptr;
    std::ostringstream out_, err_;
    std::unique_ptr<vxhost::Session> session_;
    std::unique_ptr<EveryObserver> observers_;
};

}  // namespace vxtest
