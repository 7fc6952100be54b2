// Random editing sessions over every command and host command the library serves or observes,
// on generated estimates (batch projects, schemes, proxies, split items, norm items with
// dependent lists, locked settlement bills), with every observer of the plug-in attached: undoing
// every command gives back the whole project and the batch model as they were, and redoing every
// command gives back the state after the last one. The differences the library keeps across undo on
// purpose are allowed by name, and only those (tests/property_steps.h). The count of sessions and
// the seed are fixed for CI; RC_PARAMS="max_success=N seed=S" runs more and others (README).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/property_estimate.h"
#include "tests/property_session.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// CI runs the same sessions every time; RC_PARAMS can ask for more and for other seeds.
constexpr int kSessionsInCi = 150;
constexpr std::uint64_t kSeedInCi = 20250117;
constexpr int kLeastSteps = 50;
constexpr int kMostSteps = 80;

void SessionUndoesAndRedoesExactly() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    const vxtest::PropertyEstimate estimate = vxtest::SomePropertyEstimate();
    const std::string text = vxtest::PropertyEstimateText(estimate);
    vxtest::NoteSessionEstimate(text);
    host::HostProject& project = *vxhost::LoadEstimate(text, "gen.json").project;
    vxtest::ConfirmSchemes(project, estimate.seed);
    vxtest::SessionUndoesAndRedoesExactly(project, vxtest::SessionSteps(),
                                          {kLeastSteps, kMostSteps});
    host::HostModel::Reset();
}

}  // namespace

TEST(LibraryProperty, EveryObserverTheFactoryMakesIsAttached) {
    host::HostModel::Reset();
    host::HostProject& project =
        *vxhost::LoadEstimate(vxtest::PropertyEstimateText(vxtest::PropertyEstimate{}), "gen.json")
             .project;
    std::ostringstream out, err;
    {
        vxhost::Session session(project, &createObject, out, err);
        vxtest::EveryObserver observers(session);
        for (const std::wstring& key : vxtest::RegistrationKeys()) {
            sof::framework::IObject* object = createObject(key.c_str());
            const bool observes = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object);
            delete object;
            const auto& attached = observers.Keys();
            EXPECT_EQ(std::find(attached.begin(), attached.end(), ToUtf8(key)) != attached.end(),
                      observes)
                << ToUtf8(key);
        }
    }
    host::HostModel::Reset();
}

TEST(LibraryProperty, RandomSessionsOverEveryCommandUndoAndRedoExactly) {
    vxtest::CheckFixedProperty("LibraryProperty/RandomSessionsOverEveryCommandUndoAndRedoExactly",
                               &SessionUndoesAndRedoesExactly, kSessionsInCi, kSeedInCi);
    vxtest::ExpectEveryStepRan(vxtest::SessionSteps());
}
