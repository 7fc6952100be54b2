// Fuzz target: the session reader of the host program, with the steps it reads run on a small
// settlement estimate (a batch project with a scheme and a proxy) through the host's command
// manager, every observer of the plug-in attached; then everything is undone and redone.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/log_journal.h"
#include "standin/model.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

const char* const kEstimate = R"({"id": "P1",
  "properties": {"工程阶段": "竣工结算", "插件类型": "批次造价", "批次工程模式": "行业批次清单",
                 "启用修订": "1"},
  "edition": {"plugin": "Velmar插件", "area": "Velmar版"},
  "lineParams": {"架空线路": [{"运输类型": "钢材", "损耗率": "架空线路*0.5", "包装系数": 1.02}]},
  "items": [{"id": "I1", "type": 2, "fields": {"专业类型": "架空线路工程"}, "children": [
    {"id": "B1", "type": 3, "fields": {"数量": 4.0, "固定综合单价": 1, "清单状态": "合同内",
                                       "解锁重算": 0}, "children": [
      {"id": "W1", "type": 5, "fields": {"含量": "2", "计算式": "含量*父级量", "数量": 8.0,
                                         "关联父级量": "1", "运输类别": "钢材",
                                         "线路类型": "架空线路", "供货方": "甲供"}, "children": [
        {"id": "W2", "type": 5, "fields": {"含量": "0.5", "计算式": "含量*父级量", "数量": 4.0}}]},
      {"id": "N1", "type": 4, "fields": {"含量": "1"}, "list": ["W1", "N1"]}]},
    {"id": "B2", "type": 3, "fields": {"数量": 2.0}, "children": [
      {"id": "X1", "type": 516, "proxyOf": "W1", "fields": {"计算式": "含量*父级量"}}]}]}],
  "schemes": [{"id": "S1", "type": 512, "fields": {"hashvalue": 7}, "children": [
      {"id": "SI1", "type": 514, "children": [{"id": "SX1", "type": 513, "proxyOf": "W2"}]}]},
    {"id": "O1", "type": 515, "children": [{"ref": "W2"}]}],
  "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1",
                             "children": [{"id": "BP1", "proxyOf": "I1"}]}],
            "values": {"B1": {"S1": {"数量": 4.0}}}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    host::HostProject& project = *vxhost::LoadEstimate(kEstimate, "fuzz.json").project;
    std::ostringstream out, err;
    {
        vxhost::Session session(project, &createObject, out, err);
        // Every line is a step of its own: one that cannot run as written is reported and the
        // next one runs, as at the terminal.
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            try {
                session.RunLine(line, number);
            } catch (const vxhost::SessionError&) {
            } catch (const vxhost::ExpectationFailed&) {
            }
        }
        host::HostCommandManager& manager = session.Manager();
        while (manager.GetCount() > 0 && manager.UndoLast()) {
        }
        while (manager.RedoCount() > 0 && manager.RedoLast()) {
        }
    }
    host::HostModel::Reset();
    // The host keeps every log line; a long run would grow by each input's lines.
    host::LogJournal::Get().Clear();
    return 0;
}
