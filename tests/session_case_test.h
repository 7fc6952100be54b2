// A fixture for sessions on a small estimate with every observer of the plug-in attached: the
// cases the random sessions found, and the damaged-content cases.
#pragma once

#include <memory>
#include <string>

#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/project_state.h"
#include "tests/property_steps.h"
#include "tests/session_test.h"

namespace vxtest {

class SessionCaseTest : public SessionTest {
protected:
    void Load(const std::string& estimate) {
        SessionTest::Load(estimate);
        observers_ = std::make_unique<EveryObserver>(*session_);
    }
    void TearDown() override {
        observers_.reset();
        SessionTest::TearDown();
    }
    // The differences from the state given, as text ("" when there are none); with outOfTree
    // the nodes out of the tree count too, but for those made since.
    static std::string Changed(const ProjectState& before, bool outOfTree = false) {
        if (!outOfTree) return Describe(Differences(before, StateOfAll()));
        return Describe(Differences(before, WithoutNewOutOfTree(StateOfAll(true), before)));
    }
    using HostTest::Node;
    HostNode* Node(const char* id) const { return host::HostModel::Get().FindNode(FromUtf8(id)); }

    std::unique_ptr<EveryObserver> observers_;
};

}  // namespace vxtest
