/*
 * Answers message boxes without showing them itself and keeps a record of each one. A scripted
 * answer is used first, then the interactive handler, then the box's default button.
 */
#include "standin/dialog_service.h"

namespace host {

namespace {

int DefaultAnswer(unsigned buttons, unsigned defButton) {
    bool second = defButton == MB_DEFBUTTON2;
    switch (buttons) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return second ? IDNO : IDYES;
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        default:
            return IDOK;
    }
}

}  // namespace

DialogService& DialogService::Get() {
    // Never deleted, so it stays usable while other static objects are destroyed.
    static auto* service = new DialogService();
    return *service;
}

int DialogService::Show(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned flags) {
    // Splits the flags into their bit groups. MB_YESNO with MB_DEFBUTTON2 is 0x104: buttons 4,
    // default button 0x100, hence the default answer IDNO.
    ShownBox box{owner,
                 text ? text : L"",
                 caption ? caption : L"",
                 flags & 0xF0,
                 flags & 0xF,
                 DefaultAnswer(flags & 0xF, flags & 0xF00),
                 0};
    if (!scripted_.empty()) {
        box.answer = scripted_.front();
        scripted_.pop_front();
    } else if (handler_) {
        // The handler can read defaultAnswer; the box joins the record only after it returns.
        box.answer = handler_(box);
    } else {
        box.answer = box.defaultAnswer;
    }
    shown_.push_back(box);
    return box.answer;
}

void DialogService::Clear() {
    // The interactive handler stays set.
    scripted_.clear();
    shown_.clear();
}

}  // namespace host
