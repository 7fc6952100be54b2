/*
 * Passes message box requests unchanged to the dialog service and returns its answer.
 */
#include "os/message_box.h"

#include "standin/dialog_service.h"

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned flags) {
    return host::DialogService::Get().Show(owner, text, caption, flags);
}
