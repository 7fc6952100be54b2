// A minimal host of the plug-in, built against the installed package alone. It loads the plug-in
// with dlopen, starts its bundle activator, makes the observers through createObject, gives each
// the project id ("工程ID") and attaches it to the command manager; then it changes a consumption
// item's relation to its parent with the exported CModifyWstCmd_PW and undoes the change.
// Exit status: 0 when every check held, 1 when one failed, 2 when the plug-in does not load.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include <VxPwCommonCmd/commands/CModifyWstCmd_PW.h>
#include <VxPwCommonCmd/frame/plugin_api.h>

#include "frond/command_notify.h"
#include "frond/modify_record.h"
#include "solvane/bundle.h"
#include "solvane/object.h"
#include "solvane/plugin.h"
#include "standin/field_reads.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/utf8.h"

namespace {

using frond::commkit::CommandCompleteNotify;
using vxpw::CreateObjectFn;

const wchar_t* const kActivatorKey = vxpw::keys::kBundleActivator;

// The observers' registration keys. The host reports only its precision command to the precision
// observer; the others hear every command.
struct ObserverKey {
    const wchar_t* key;
    const wchar_t* commandFilter;
};
const ObserverKey kObservers[] = {
    {vxpw::keys::kAfterPasteNotify, L""},
    {vxpw::keys::kReCalcJsBillCostNotify, L""},
    {vxpw::keys::kSchemeModifySignNotify, L""},
    {vxpw::keys::kSelfWastNotify, L""},
    {vxpw::keys::kAddWastNotify, L""},
    {vxpw::keys::kSignBillCodeNotify, L""},
    {vxpw::keys::kPrecisionNotify, L"solvane.ui.cmd.SetPrecisionCmd"},
    {vxpw::keys::kAddProjectItemNotify, L""},
    {vxpw::keys::kModifyItemLayerNotify, L""},
    {vxpw::keys::kUpdateWastViewNotify, L""},
};

const wchar_t* const kProjectId = L"P1";
const wchar_t* const kSpeciality = L"架空线路工程";

// The plug-in library with its bundle activator started.
class Plugin {
public:
    ~Plugin() {
        if (activator_) {
            activator_->stop(Context());
            delete activator_;
        }
        if (handle_) dlclose(handle_);
    }
    bool Load(const char* path) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            std::fprintf(stderr, "minimal_host: cannot load the plug-in: %s\n", dlerror());
            return false;
        }
        create_ = reinterpret_cast<CreateObjectFn>(dlsym(handle_, vxpw::kCreateObjectSymbol));
        if (!create_) {
            std::fprintf(stderr, "minimal_host: the plug-in exports no createObject\n");
            return false;
        }
        activator_ = dynamic_cast<sof::framework::IBundleActivator*>(create_(kActivatorKey));
        if (activator_) activator_->start(Context());
        return true;
    }
    sof::framework::IObject* Create(const wchar_t* key) const { return create_(key); }

private:
    static sof::framework::IBundleContext* Context() {
        return rcp::application::WorkbenchPlugin::getDefault()->GetBundleContext();
    }

    void* handle_ = nullptr;
    CreateObjectFn create_ = nullptr;
    sof::framework::IBundleActivator* activator_ = nullptr;
};

// The observers the host created and attached; it detaches and destroys them at the end.
class Observers {
public:
    Observers(const Plugin& plugin, host::HostCommandManager& manager) : manager_(manager) {
        for (const ObserverKey& entry : kObservers) Attach(plugin.Create(entry.key), entry);
    }
    ~Observers() {
        for (sof::framework::IObject* object : objects_) {
            manager_.DetachNotify(dynamic_cast<CommandCompleteNotify*>(object));
            delete object;
        }
    }

private:
    void Attach(sof::framework::IObject* object, const ObserverKey& entry) {
        auto* notify = dynamic_cast<CommandCompleteNotify*>(object);
        std::printf("  %-45s %s\n", ToUtf8(entry.key).c_str(),
                    notify ? "attached" : "(not in this plug-in)");
        if (!notify) {
            delete object;
            return;
        }
        if (auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object))
            param->SetNotifyParam({L"工程ID", kProjectId});
        manager_.AttachNotify(notify, entry.commandFilter);
        objects_.push_back(object);
    }

    host::HostCommandManager& manager_;
    std::vector<sof::framework::IObject*> objects_;
};

using Fields = std::vector<std::pair<const wchar_t*, ZjFrondEx::data::CObject>>;

host::HostNode* AddNode(frond::parallel::IParallelNode* parent, int type, const wchar_t* id,
                        const Fields& fields) {
    host::HostNode* node = host::HostModel::Get().NewNode(type, id);
    for (const auto& [key, value] : fields) node->SetFieldValue(key, value);
    parent->InsertChild(parent->GetChildCount(), node);
    return node;
}

// A settlement project: the locked settlement bill B1 (4 km) holds W1 (2 t per km, so 8 t),
// which holds W11 (0.5 kg per t, so 4 kg).
void BuildProject() {
    using ZjFrondEx::data::CObject;
    host::HostProject& project = host::HostModel::Get().AddProject(kProjectId);
    project.page.Set(L"工程类型", L"结算");
    project.page.Set(L"工程阶段", L"竣工结算");
    host::HostNode* item = AddNode(project.itemRoot, eQuantityType::ProjectItem, L"I1",
                                   {{L"专业类型", CObject(kSpeciality)}});
    host::HostNode* bill = AddNode(item, eQuantityType::Bill, L"B1",
                                   {{L"单位", CObject(L"km")},
                                    {L"数量", CObject(4.0)},
                                    {L"项目特征", CObject(L"LGJ-240")},
                                    {L"固定综合单价", CObject(1)},
                                    {L"清单状态", CObject(L"合同内")},
                                    {L"解锁重算", CObject(0)}});
    host::HostNode* wire = AddNode(bill, eQuantityType::Wastage, L"W1",
                                   {{L"单位", CObject(L"t")},
                                    {L"含量", CObject(L"2")},
                                    {L"关联父级量", CObject(L"1")},
                                    {L"计算式", CObject(L"含量*父级量")},
                                    {L"数量", CObject(8.0)},
                                    {L"供货方", CObject(L"乙供")}});
    AddNode(wire, eQuantityType::Wastage, L"W11",
            {{L"单位", CObject(L"kg")},
             {L"含量", CObject(L"0.5")},
             {L"关联父级量", CObject(L"1")},
             {L"计算式", CObject(L"含量*父级量")},
             {L"数量", CObject(4.0)},
             {L"供货方", CObject(L"乙供")}});
}

struct Expectation {
    const wchar_t* node;
    const wchar_t* key;
    const char* value;
};

// Prints each field, with the expected value when it differs; false when one differs.
bool Check(const std::vector<Expectation>& expectations) {
    bool ok = true;
    for (const Expectation& e : expectations) {
        host::HostNode* node = host::HostModel::Get().FindNode(e.node);
        std::string actual = ToUtf8(host::FieldText(node, e.key).GetString());
        bool same = actual == e.value;
        std::printf("  %s %s: %s%s%s\n", ToUtf8(e.node).c_str(), ToUtf8(e.key).c_str(),
                    actual.c_str(), same ? "" : ", expected ", same ? "" : e.value);
        ok = ok && same;
    }
    return ok;
}

// W1's content becomes a total (2 per km of 4 km: "2*4"); the formula follows, the amounts stay,
// and the settlement observer unlocks B1 for recalculation. Undo gives everything back.
bool ChangeRelationAndUndo(host::HostCommandManager& manager) {
    host::HostNode* wire = host::HostModel::Get().FindNode(L"W1");
    std::printf("relation of W1 to its parent: total\n");
    if (!manager.Execute(new CModifyWstCmd_PW(
            wire, ZjFrondEx::cmd::ModifyDataValue(1, L"0", L"关联父级量"), kSpeciality))) {
        std::printf("  abandoned: %s\n", ToUtf8(manager.LastError()).c_str());
        return false;
    }
    bool ok = Check({{L"W1", L"含量", "2*4"},
                     {L"W1", L"计算式", "含量"},
                     {L"W1", L"数量", "8"},
                     {L"W11", L"数量", "4"},
                     {L"B1", L"解锁重算", "1"}});
    std::printf("undo\n");
    if (!manager.UndoLast()) {
        std::printf("  undo abandoned: %s\n", ToUtf8(manager.LastError()).c_str());
        return false;
    }
    return Check({{L"W1", L"含量", "2"},
                  {L"W1", L"计算式", "含量*父级量"},
                  {L"W1", L"关联父级量", "1"},
                  {L"W1", L"数量", "8"},
                  {L"B1", L"解锁重算", "0"}}) &&
           ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : VXPW_PLUGIN_PATH;
    Plugin plugin;
    if (!plugin.Load(path)) return 2;
    std::printf("plug-in %s\n", path);
    BuildProject();
    host::HostCommandManager manager;
    bool ok = false;
    {
        std::printf("observers:\n");
        Observers observers(plugin, manager);
        ok = ChangeRelationAndUndo(manager);
        // The kept commands go while the observers that heard them still exist.
        manager.Clear();
    }
    std::printf("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
