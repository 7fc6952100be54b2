// The user-interface platform's display: the owner of every modal box.
#pragma once

#include "os/message_box.h"

namespace rcp::swt::widgets {

// The application's display.
class HOST_API Display {
public:
    // The one display of the application.
    static Display* getDefault();
    // The main window, owner of every modal box.
    HWND getModalShellHandle();
};

}  // namespace rcp::swt::widgets
