// The application's own editor parts and views, and the consumption-item view.
#pragma once

#include "frond/command_notify.h"
#include "frond/share_ptr.h"
#include "frond/text.h"
#include "solvane/workbench.h"

// What an editor part shows.
class HOST_API IVxView {
public:
    virtual ~IVxView() = default;
    // Brings the display up to date (the view re-reads its nodes).
    virtual void UpdateView(bool flag, int value) = 0;
};

// An editor part of the application's own kind, holding a view.
class HOST_API IVxEditorPart : public virtual rcp::Interface::IEditorPart {
public:
    // The part's view; never null for the stand-in's parts.
    virtual IVxView* GetView() = 0;
};

// An editor made of several parts, one of them shown.
class HOST_API IVxMultiPartEditor : public virtual rcp::Interface::IEditorPart {
public:
    // The shown part; empty when the editor has no parts.
    virtual frond::share_ptr<rcp::Interface::IEditorPart> GetActivePart() = 0;
    // Shows the module again for the project; recorded and counted.
    virtual void RefreshModule(const CStringW& module, const wchar_t* projectId) = 0;
};

// The consumption-item view: what a library observer forwards command events to. It is handed
// to the library as an untyped target, a pointer to this interface.
class HOST_API IWastPartView {
public:
    virtual ~IWastPartView() = default;
    // The view's own observer, or null.
    virtual frond::commkit::CommandCompleteNotify* GetCommandNotify() = 0;
};
