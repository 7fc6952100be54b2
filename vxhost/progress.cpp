/*
 * Keeps one terminal line up to date by overwriting it in place. Phase and Update store the state
 * and decide by the clock whether Draw may run, and Finish wipes the line. A null stream turns all
 * drawing off.
 */
#include "vxhost/progress.h"

#include <chrono>
#include <iostream>

#include "vxhost/terminal.h"

namespace vxhost {

namespace {

constexpr double kQuietSeconds = 1.0;  // work shorter than this shows nothing
constexpr double kRedrawSeconds = 0.1;

}  // namespace

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1010020 gets one with six
        // left and one with three. The test on i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The start time is read from the member, since the parameter has been moved from; clock_ must
// therefore stay declared before start_.
Progress::Progress(std::ostream* out, std::string label, Clock clock)
    : out_(out), label_(std::move(label)), clock_(std::move(clock)), start_(clock_()) {}

// Clears the line also when the work ends early by a return or an exception.
Progress::~Progress() {
    Finish();
}

std::unique_ptr<Progress> Progress::OnStderr(std::string label) {
    return std::make_unique<Progress>(IsTerminal(2) ? &std::cerr : nullptr, std::move(label));
}

double Progress::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Progress::Phase(std::string name, std::uint64_t total, std::string unit) {
    phase_ = std::move(name);
    total_ = total;
    unit_ = std::move(unit);
    // Only the count restarts; the quiet second runs from construction, not from each phase.
    done_ = 0;
    if (!out_) return;
    double now = clock_();
    // A new phase is shown at once once the line is up, so that it never names finished work.
    if (drawn_ || now - start_ >= kQuietSeconds) Draw(now);
}

void Progress::Update(std::uint64_t done) {
    done_ = done;
    if (!out_) return;
    double now = clock_();
    if (now - start_ < kQuietSeconds) return;
    if (drawn_ && now - lastDraw_ < kRedrawSeconds) return;
    Draw(now);
}

void Progress::Draw(double now) {
    std::string line = label_ + ": " + phase_;
    if (total_ > 0) {
        // A count past the total shows as 100%. The percentage rounds down: 2 of 3 gives 66%.
        std::uint64_t done = done_ < total_ ? done_ : total_;
        line += " " + std::to_string(done * 100 / total_) + "% (" + Grouped(done) + " of " +
                Grouped(total_) + (unit_.empty() ? "" : " " + unit_) + ")";
    } else if (done_ > 0) {
        line += " " + Grouped(done_) + (unit_.empty() ? "" : " " + unit_);
    }
    *out_ << "\r" << line << "\x1b[K" << std::flush;
    drawn_ = true;
    lastDraw_ = now;
}

void Progress::Finish() {
    if (!out_ || !drawn_) return;
    *out_ << "\r\x1b[K" << std::flush;
    // Makes a second call, such as the destructor's, do nothing.
    drawn_ = false;
}

}  // namespace vxhost
