// The user-interface platform's workbench: windows, pages and the editors on them.
#pragma once

#include "frond/share_ptr.h"
#include "frond/api.h"

namespace rcp::Interface {

// An editor or a part of a multi-part editor.
class HOST_API IEditorPart {
public:
    virtual ~IEditorPart() = default;
};

// A page of a window, holding editors.
class HOST_API IWorkbenchPage {
public:
    virtual ~IWorkbenchPage() = default;
    // The editor the user works in; empty when none is active.
    virtual frond::share_ptr<IEditorPart> GetActiveEditor() = 0;
};

// A window of the workbench.
class HOST_API IWorkbenchWindow {
public:
    virtual ~IWorkbenchWindow() = default;
    // The window's active page; empty when there is none.
    virtual frond::share_ptr<IWorkbenchPage> GetActivePage() = 0;
};

// The application's workbench.
class HOST_API IWorkbench {
public:
    virtual ~IWorkbench() = default;
    // The active workbench window; empty when there is none.
    virtual frond::share_ptr<IWorkbenchWindow> GetActiveWindow() = 0;
};

}  // namespace rcp::Interface

namespace rcp::application {

// The user-interface platform's entry point.
class HOST_API PlatformUI {
public:
    // The application's workbench; always present.
    static frond::share_ptr<rcp::Interface::IWorkbench> GetWorkbench();
};

}  // namespace rcp::application
