// A fixture for tests of the host program's sessions: an estimate loaded from its text and a
// session on it, what the session prints kept in out_ and err_.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace vxtest {

class SessionTest : public HostTest {
protected:
    // Loads the estimate (file names the place its errors give) and opens a session on it with
    // the observers that the factory makes; none without a factory.
    void Load(const std::string& estimate, vxhost::CreateObjectFn create = &createObject,
              const char* file = "e.json") {
        project_ = vxhost::LoadEstimate(estimate, file).project;
        session_ = std::make_unique<vxhost::Session>(*project_, create, out_, err_);
    }
    void TearDown() override {
        session_.reset();
        out_.str("");
        err_.str("");
        HostTest::TearDown();
    }
    // Runs the lines as a script; the session's exit status.
    int Script(const std::string& text) {
        std::istringstream in(text);
        return session_->RunScript(in, "s.txt");
    }
    // Runs the lines as a script that must pass.
    void Run(const std::string& lines) { ASSERT_EQ(Script(lines), 0) << err_.str() << out_.str(); }
    // Runs one line; what it printed.
    std::string Step(const std::string& line) {
        out_.str("");
        session_->RunLine(line, 1);
        return out_.str();
    }

    host::HostProject* project_ = nullptr;
    std::ostringstream out_, err_;
    std::unique_ptr<vxhost::Session> session_;
};

}  // namespace vxtest
