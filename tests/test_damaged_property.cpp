// Random editing sessions on damaged estimates (tests/damaged_estimate.h): fields missing
// anywhere, texts that are no numbers and values of the wrong kind where numbers are read,
// dependent lists that hold their own node or an ancestor or list each other, proxies of an
// ancestor, of a node of another kind or of nothing, items of proxies taken out of the tree,
// sub-project ids the batch model does not know. Every command and host command the library
// serves or observes runs with every observer attached, given garbage too: no step crashes or
// hangs, undoing every command gives back the project as it was, redoing every command the state
// after the last one; the precision command then ends on what they left. The count of sessions and
// the seed are fixed for CI; RC_PARAMS="max_success=N seed=S" runs more and others (README).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "tests/damaged_estimate.h"
#include "tests/property_session.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

constexpr int kSessionsInCi = 30;
constexpr std::uint64_t kSeedInCi = 20270102;

// The precision command, whose observer rewrites every amount directly (nothing to compare after
// undo), on what the session left: it ends without a fault.
void PrecisionEnds(host::HostProject& project) {
    std::ostringstream out, err;
    vxhost::Session session(project, &createObject, out, err);
    vxtest::EveryObserver observers(session);
    const std::string places = std::to_string(vxtest::Uniform(0, 16));
    for (const std::string& line :
         {"precision 消耗量 kg " + places, "precision 定额 \"\" " + places,
          "precision 清单 m " + places + " --no-update-all"}) {
        RC_LOG() << line << "\n";
        session.RunLine(line, 0);
    }
}

void DamagedSessionUndoesAndRedoesExactly() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    vxtest::DamagedEstimate damaged;
    damaged.estimate = vxtest::SomePropertyEstimate();
    damaged.seed = vxtest::Uniform<std::uint64_t>(1, 1000000);
    const std::string text = vxtest::DamagedEstimateText(damaged);
    vxtest::NoteSessionEstimate(text);
    host::HostProject& project = *vxhost::LoadEstimate(text, "damaged.json").project;
    vxtest::DamageModel(project, damaged.seed);
    vxtest::ConfirmSchemes(project, damaged.estimate.seed);
    vxtest::SessionUndoesAndRedoesExactly(project, vxtest::DamagedSessionSteps());
    PrecisionEnds(project);
    host::HostModel::Reset();
}

}  // namespace

TEST(DamagedProperty, RandomSessionsOnDamagedEstimatesUndoAndRedoExactly) {
    vxtest::CheckFixedProperty("DamagedProperty/RandomSessionsOnDamagedEstimatesUndoAndRedoExactly",
                               &DamagedSessionUndoesAndRedoesExactly, kSessionsInCi, kSeedInCi);
    vxtest::ExpectEveryStepRan(vxtest::DamagedSessionSteps());
}
