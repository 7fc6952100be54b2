// The host's dialog service: every message box shown, and the answers given to them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "os/message_box.h"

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
