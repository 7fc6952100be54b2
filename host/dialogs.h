// Modal message boxes and the display that owns them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/text.h"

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

namespace rcp::swt::widgets {

class HOST_API Display {
public:
    static Display* getDefault();
    // The main window, owner of every modal box.
    HWND getModalShellHandle();
};

}  // namespace rcp::swt::widgets

namespace host {

inline const HWND kMainWindow = reinterpret_cast<HWND>(0x1001);

struct HOST_API ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    unsigned icon;
    unsigned buttons;
    int defaultAnswer;
    int answer;
};

class HOST_API DialogService {
public:
    static DialogService& Get();
    int Show(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned flags);
    // Answers for the next boxes, in order.
    void Script(int answer) { scripted_.push_back(answer); }
    // Asked when no scripted answer is left (the host program's terminal); answers the box.
    void SetInteractive(std::function<int(const ShownBox&)> handler) {
        handler_ = std::move(handler);
    }
    const std::vector<ShownBox>& Shown() const { return shown_; }
    void Clear();

private:
    std::deque<int> scripted_;
    std::vector<ShownBox> shown_;
    std::function<int(const ShownBox&)> handler_;
};

}  // namespace host
