/*
 * Hands out the shared clipboard singleton as the clipboard manager; callers don't own it.
 */
#include "services/command_service.h"

#include "standin/clipboard.h"

frond::commkit::CClipboardManager* ICommandService::GetClipboardManager() {
    return &host::Clipboard::Get();
}
