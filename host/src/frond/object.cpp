#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

using ZjFrondEx::data::CObject;

namespace ZjFrondEx::data {

CStringW CObject::ToString() const {
    return CStringW(ToChar());
}

const wchar_t* CObject::ToChar() const {
    switch (v_.index()) {
        case 0:
            return std::get<0>(v_).c_str();
        case 1:
            text_ = std::to_wstring(std::get<1>(v_));
            return text_.c_str();
        default:
            text_ = frond::commkit::DataConvert::Float2TextEx(std::get<2>(v_), -1, false).str();
            return text_.c_str();
    }
}

int CObject::ToInt() const {
    switch (v_.index()) {
        case 0:
            return _wtoi(std::get<0>(v_).c_str());
        case 1:
            return std::get<1>(v_);
        default: {
            double d = std::get<2>(v_);
            if (!std::isfinite(d)) return 0;
            return static_cast<int>(std::trunc(d));
        }
    }
}

double CObject::ToDouble() const {
    switch (v_.index()) {
        case 0:
            return _wtof(std::get<0>(v_).c_str());
        case 1:
            return std::get<1>(v_);
        default:
            return std::get<2>(v_);
    }
}

}  // namespace ZjFrondEx::data
