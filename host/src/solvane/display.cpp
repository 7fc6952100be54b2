/*
 * Supplies one shared Display, created on first use, whose modal shell is always the main window
 * constant.
 */
#include "solvane/display.h"

#include "standin/dialog_service.h"

namespace rcp::swt::widgets {

Display* Display::getDefault() {
    static Display display;
    return &display;
}

HWND Display::getModalShellHandle() {
    return host::kMainWindow;
}

}  // namespace rcp::swt::widgets
