#include "standin/nested_command_seam.h"

#include "frond/exception.h"

namespace host {

namespace {

struct SeamState {
    int executed = 0;
    int failAt = 0;
    std::wstring message;
};

SeamState& State() {
    static SeamState state;
    return state;
}

}  // namespace

void NestedCommandSeam::FailAt(int n, std::wstring message) {
    State() = SeamState{0, n, std::move(message)};
}

int NestedCommandSeam::Steps() {
    return State().executed;
}

void NestedCommandSeam::AfterStep() {
    SeamState& state = State();
    if (++state.executed == state.failAt) throw frond::Exception(state.message.c_str(), nullptr);
}

}  // namespace host
