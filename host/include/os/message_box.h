// The system's modal message box.
#pragma once

#include "frond/api.h"

#if defined(_WIN32)
// The system's own window handle, flags, answers and MessageBoxW, so that a host may include this
// header beside <windows.h>. The stand-in platform library provides MessageBoxW itself (see
// host/src/os/message_box.cpp): whoever links it before the system's user32 gets the journaled box.
#include <windows.h>
// The platform's exceptions answer GetMessage (frond::Exception, sof::framework::SOFException):
// the system's macro of that name (the message loop's GetMessageA/W) would rename it in some
// files and not in others. A Windows host calls the system's function as GetMessageW.
#undef GetMessage
#else
// A window handle.
using HWND = void*;

// Buttons, icons and default buttons of the system message box, and its answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The system message box: journaled by the host dialog service, answered by a script, an
// interactive handler or the default button.
HOST_API int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned flags);
#endif
