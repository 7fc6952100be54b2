// The host's enumerations and their key texts; one table per enumeration, read both ways.
#pragma once

#include "frond/text.h"

namespace ZjFrondEx::Enum {

// Field keys of the item tree ("数量" 6, "含量" 8, ...); unnamed numbers answer "字段" + N.
HOST_API CStringW eQuantityFieldType2Text(int n);
HOST_API int Text2eQuantityFieldType(const wchar_t* text);
// Resource field keys (10 "拆分", others "RF" + N).
HOST_API CStringW eRcjFieldType2Text(int n);
HOST_API int Text2eRcjFieldType(const wchar_t* text);
// Node type names; unnamed numbers answer "类型" + N.
HOST_API CStringW eQuantityType2Text(int n);
HOST_API int Text2eQuantityType(const wchar_t* text);
// Speciality types; unknown numbers give "", unknown texts 0.
HOST_API CStringW ePrjSpeType2Text(int n);
HOST_API int Text2ePrjSpeType(const wchar_t* text);
HOST_API CStringW eProjectType2Text(int n);
HOST_API int Text2eProjectType(const wchar_t* text);
HOST_API CStringW EBillStatus2Text(int n);
HOST_API int Text2EBillStatus(const wchar_t* text);
HOST_API CStringW eOfferType2Text(int n);
HOST_API int Text2eOfferType(const wchar_t* text);
HOST_API CStringW ePropType2Text(int n);
HOST_API int Text2ePropType(const wchar_t* text);

}  // namespace ZjFrondEx::Enum

// Enumeration values travel as plain integers.
using ePrjSpeType = int;
using eProjectType = int;
