#include "vxhost/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "vxhost/progress.h"

namespace vxhost {

namespace {

constexpr int kLargestCount = 1000000;

// A whole number no larger than limit; the message completes "--items: ...".
CLI::Validator WholeNumber(std::uint64_t limit) {
    return CLI::Validator(
        [limit](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            auto [at, fault] = std::from_chars(text.data(), end, value);
            if (text.empty() || fault != std::errc() || at != end)
                return "expected a whole number, not \"" + text + "\"";
            if (value > limit) return "at most " + Grouped(limit) + ", not " + text;
            return std::string();
        },
        "");
}

void AddGenerateOptions(CLI::App& app, GenerateOptions& o) {
    struct Count {
        const char* name;
        int GenerateOptions::*field;
        const char* help;
    };
    static const Count counts[] = {
        {"--items", &GenerateOptions::items, "project items"},
        {"--bills", &GenerateOptions::bills, "bills per project item"},
        {"--wastes", &GenerateOptions::wastes, "consumption items per bill and per nesting level"},
        {"--depth", &GenerateOptions::depth, "nesting levels of consumption items"},
        {"--proxies", &GenerateOptions::proxies, "consumption-item proxies under other bills"},
        {"--schemes", &GenerateOptions::schemes, "schemes, with an other-schemes node"},
        {"--sub-projects", &GenerateOptions::subProjects,
         "sub-projects of a batch project, sharing every bill's amount"},
    };
    app.add_option("--seed", o.seed, "random seed")
        ->check(WholeNumber(UINT64_MAX))
        ->type_name("N")
        ->capture_default_str();
    for (const Count& c : counts)
        app.add_option(c.name, o.*(c.field), c.help)
            ->check(WholeNumber(kLargestCount))
            ->type_name("N")
            ->capture_default_str();
    app.add_option("--batch-mode", o.batchMode,
                   "the \"批次工程模式\" of a batch project (行业批次清单, 框招批次清单, or \"\")")
        ->type_name("TEXT")
        ->capture_default_str();
    app.add_flag("--compact", o.compact, "write one line instead of indented JSON");
    app.add_option("-o,--output", o.output, "write to FILE instead of standard output")
        ->type_name("FILE");
}

// The size check that no single option can make.
std::string TooLarge(const GenerateOptions& o) {
    if (GeneratedNodeCount(o) <= kMaxGeneratedNodes) return std::string();
    return "more than " + Grouped(kMaxGeneratedNodes) + " nodes; choose smaller sizes";
}

const char* const kExitStatus =
    "Exit status: 0 done, 1 an expectation failed, 2 malformed input, a bad option\n"
    "or no plug-in.";

const char* const kFooter =
    "Without a subcommand run is meant: vxhost ESTIMATE SESSION runs the session on\n"
    "the estimate, vxhost alone the bundled sample (what make demo runs).\n"
    "vxhost SUBCOMMAND --help gives the options of each.";

void AddRunOptions(CLI::App& run, RunOptions& o) {
    run.add_option("ESTIMATE", o.estimate,
                   "the estimate (JSON); without one the bundled sample,\n"
                   "and its session unless --interactive")
        ->type_name("");
    CLI::Option* session =
        run.add_option("SESSION", o.session, "the session file; - reads standard input")
            ->type_name("");
    run.add_flag("-i,--interactive", o.interactive,
                 "type steps at the terminal: line editing, history in\n"
                 "~/.vxhost_history, Tab completes verbs, node ids, keys")
        ->excludes(session);
    run.add_option("--report", o.report,
                   "write a report page of the session to FILE:\n"
                   "one self-contained HTML page to open in a browser")
        ->type_name("FILE.html");
    run.add_option_function<std::string>(
           "--color",
           [&o](const std::string& when) {
               o.colour = when == "always"  ? ColourMode::Always
                          : when == "never" ? ColourMode::Never
                                            : ColourMode::Auto;
           },
           "colour the change lines: auto (at a terminal, unless\n"
           "NO_COLOR is set), always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
        ->type_name("WHEN")
        ->default_str("auto");
    run.footer(kExitStatus);
}

void AddServeOptions(CLI::App& serve, ServeOptions& o) {
    serve.add_option("ESTIMATE", o.estimate, "the estimate (JSON) to edit in the browser")
        ->required()
        ->type_name("");
    serve
        .add_option("--host", o.host,
                    "the address to listen on; another than this machine's\n"
                    "own (127.0.0.1) is warned of")
        ->type_name("ADDRESS")
        ->capture_default_str();
    serve.add_option("--port", o.port, "the port; 0 takes a free one")
        ->check(CLI::Range(0, 65535))
        ->type_name("N")
        ->capture_default_str();
    serve.footer("Prints the address to open, with the token every request must carry.");
}

// Today's forms: no subcommand means run, and "--classes" is the classes subcommand.
std::vector<std::string> WithSubcommand(std::vector<std::string> args) {
    if (!args.empty() && args[0] == "--classes") args[0] = "classes";
    static const char* const leading[] = {"run", "generate", "classes", "serve", "-h", "--help"};
    bool named = !args.empty() &&
                 std::find(std::begin(leading), std::end(leading), args[0]) != std::end(leading);
    if (!named) args.insert(args.begin(), "run");
    return args;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
    CommandLine line;
    CLI::App app(
        "Loads the plug-in as the application does and runs editing sessions on\n"
        "estimates through the host's command manager.",
        "vxhost");
    app.require_subcommand(1);
    CLI::App* run = app.add_subcommand("run", "load an estimate and run a session on it");
    AddRunOptions(*run, line.run);
    CLI::App* generate = app.add_subcommand("generate", "write a synthetic estimate");
    AddGenerateOptions(*generate, line.generate);
    CLI::App* classes =
        app.add_subcommand("classes", "what createObject makes for each registration key");
    CLI::App* serve = app.add_subcommand("serve", "edit an estimate in the browser");
    AddServeOptions(*serve, line.serve);
    app.footer(std::string(kFooter) + "\n" + kExitStatus);  // after the subcommands: theirs

    std::vector<std::string> reversed = WithSubcommand(args);
    std::reverse(reversed.begin(), reversed.end());  // as CLI11 reads them
    std::string where = "vxhost";
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return line;
        }
        for (CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
        err << where << ": " << e.what() << "\n"
            << "(" << where << " --help gives the options)\n";
        line.status = 2;
        return line;
    }
    if (*generate) {
        std::string fault = TooLarge(line.generate);
        if (!fault.empty()) {
            err << "vxhost generate: " << fault << "\n";
            line.status = 2;
            return line;
        }
        line.action = CommandLine::Action::Generate;
    } else if (*classes) {
        line.action = CommandLine::Action::Classes;
    } else if (*serve) {
        line.action = CommandLine::Action::Serve;
    } else {
        line.action = CommandLine::Action::Run;
    }
    return line;
}

GenerateOptions ParseGenerateOptions(const std::vector<std::string>& args) {
    GenerateOptions o;
    CLI::App app("generate", "generate");
    AddGenerateOptions(app, o);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw std::invalid_argument(e.what());
    }
    std::string fault = TooLarge(o);
    if (!fault.empty()) throw std::invalid_argument(fault);
    return o;
}

}  // namespace vxhost
