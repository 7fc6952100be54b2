#include "domain/quantity_item_modify_event.h"

namespace pw::cmd {

// Defined here so that the record's type is the platform's, one for every library.
CQuantityItemModifyEventLayout::~CQuantityItemModifyEventLayout() = default;

}  // namespace pw::cmd
