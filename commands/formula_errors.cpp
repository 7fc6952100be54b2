#include "formula_errors.h"

#include "frond/exception.h"
#include "os/message_box.h"
#include "solvane/display.h"

namespace vxpw {

void AbandonWithBox(const CStringW& text, const wchar_t* caption) {
    MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(), text, caption,
                MB_ICONINFORMATION | MB_OK);
    throw frond::Exception(text, nullptr);
}

void AbandonWithBox(const wchar_t* format, const wchar_t* argument) {
    CStringW text;
    text.Format(format, argument);
    AbandonWithBox(text);
}

}  // namespace vxpw
