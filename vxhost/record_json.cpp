#include "vxhost/record_json.h"

namespace vxhost {

using json = nlohmann::ordered_json;

json ValueJson(const RecordedValue& value) {
    if (!value.present) return nullptr;
    return json::array({value.text, value.kind});
}

json MovesJson(const RecordedStep& step) {
    json moves = json::array();
    for (const auto& m : step.moves)
        moves.push_back({{"node", m.node}, {"parent", m.parent}, {"added", m.added}});
    return moves;
}

json BoxesJson(const RecordedStep& step) {
    json boxes = json::array();
    for (const auto& b : step.boxes)
        boxes.push_back({{"caption", b.caption},
                         {"text", b.text},
                         {"buttons", b.buttons},
                         {"answer", b.answer},
                         {"how", b.how}});
    return boxes;
}

}  // namespace vxhost
