// Formula errors of the editing commands: the modal box that tells the user, and the abandoning
// of the command, so that the host's command manager takes back everything it wrote so far and
// no value stands that the failed formula should have followed. Internal to the library.
#pragma once

#include "frond/text.h"

namespace vxpw {

// The caption of the formula error boxes.
inline constexpr const wchar_t* kFormulaErrorCaption = L"公式编辑错误";

// Shows the text in an information box owned by the modal shell, then throws frond::Exception
// with the same text.
[[noreturn]] void AbandonWithBox(const CStringW& text,
                                 const wchar_t* caption = kFormulaErrorCaption);
// The same with the format filled with one text ("变量“%s”无法识别，请重新编辑！").
[[noreturn]] void AbandonWithBox(const wchar_t* format, const wchar_t* argument);

}  // namespace vxpw
