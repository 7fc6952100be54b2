// A progress line on standard error for work that takes more than about a second at a terminal
// (generating, loading, a long session, writing a report). Silent otherwise, so that scripted use
// sees nothing of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vxhost {

class Progress {
public:
    using Clock = std::function<double()>;  // seconds from any fixed point

    // out: where the line goes, a terminal; null keeps the progress silent.
    Progress(std::ostream* out, std::string label, Clock clock = SteadySeconds);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // A progress on standard error when it is a terminal, else a silent one.
    static std::unique_ptr<Progress> OnStderr(std::string label);
    static double SteadySeconds();

    // Starts a phase of the work: its name, the amount to do (0: unknown) and its unit.
    void Phase(std::string name, std::uint64_t total = 0, std::string unit = "");
    // How much of the phase is done. Cheap enough to call every few thousand items: nothing is
    // drawn in the first second, and then at most ten times a second.
    void Update(std::uint64_t done);
    // Clears the line, if one was drawn, so that what follows starts on a clean line.
    void Finish();

    bool Silent() const { return out_ == nullptr; }

private:
    void Draw(double now);

    std::ostream* out_;
    std::string label_;
    Clock clock_;
    double start_;
    double lastDraw_ = 0;
    bool drawn_ = false;
    std::string phase_;
    std::string unit_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
};

// "1,010,020".
std::string Grouped(std::uint64_t n);

}  // namespace vxhost
