// An observer of the plug-in as the host attaches one: made by the plug-in's factory under its
// registration key, given the project id and attached to a command manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "frame/object_creator.h"
#include "standin/host_command_manager.h"
#include "frond/command_notify.h"
#include "standin/utf8.h"

namespace vxtest {

// Makes the observer registered under the key into object, what it held before detached from the
// manager and destroyed; gives it the project id as "工程ID" when it takes parameters (none with
// nullptr) and attaches it to the manager. Answers it as the class asked for: null, with a
// failure, when the key makes no observer of that class.
template <typename Observer = frond::commkit::CommandCompleteNotify>
Observer* AttachObserver(std::unique_ptr<sof::framework::IObject>& object, const wchar_t* key,
                         host::HostCommandManager& manager, const wchar_t* projectId = L"P1") {
    if (auto* before = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object.get()))
        manager.DetachNotify(before);
    object.reset(createObject(key));
    auto* observer = dynamic_cast<Observer*>(object.get());
    auto* notify = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object.get());
    auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object.get());
    if (!observer || !notify) {
        ADD_FAILURE() << "no observer of the class asked for under " << ToUtf8(key);
        return nullptr;
    }
    if (projectId && param) param->SetNotifyParam({L"工程ID", projectId});
    manager.AttachNotify(notify);
    return observer;
}

}  // namespace vxtest
