#include "os/message_box.h"

#include "standin/dialog_service.h"

#if defined(_WIN32)
// The system's signature (C linkage, the system's calling convention), exported by name, so that
// the users of this library who link it before user32 get this box. Inside the library the
// system's declarations carry no import attribute (_USER32_, set by the build).
extern "C" __declspec(dllexport) int WINAPI
    MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
#else
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned flags)
#endif
{
    return host::DialogService::Get().Show(owner, text, caption, flags);
}
