// Formula errors of the editing commands: the modal box that tells the user, and the abandoning
// of the command, so that the host's command manager takes back everything it wrote so far and
// no value stands that the failed formula should have followed. Internal to the library.
#pragma once

#include "frond/list.h"
#include "frond/modify_record.h"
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

// Whether the text is a number as an amount field stores it: the whole text one finite decimal
// number ("-2", "7.5", "1e3"), within the range of a double (an overflowing number, or a nonzero
// one too small to be told from 0, is none); no blanks, names (nan, inf) or expressions.
bool IsAmountNumber(const CStringW& text);
// Refuses an amount text that is no number the way the bill amount command refuses a formula:
// the calculator's reason ("%s，请重新编辑！", "变量“%s”无法识别，请重新编辑！") or, for a text
// it can compute but that is no plain number, "“%s”不是数值，请重新编辑！", in the box
// "公式编辑错误", and the command is abandoned.
void RefuseUnlessAmountNumber(const CStringW& text);
// The same for every amount record (eQuantityFieldType 6) of the list, before anything is
// written.
void RefuseAmountTexts(const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records);

}  // namespace vxpw
