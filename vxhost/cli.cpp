/*
 * Turns the program's arguments into a CommandLine that says which action to take and with what
 * options. ParseCommandLine registers the subcommands, whose options write straight into the
 * fields of the result, then settles --version, a mistyped first word and help before CLI11 sees
 * the arguments. What remains gets "run" put in front if it names no subcommand, and is parsed.
 * Errors end as Action::Exit with status 2 and a message on err. ParseGenerateOptions reuses the
 * generate options alone and throws instead of printing.
 */
#include "vxhost/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "vxhost/progress.h"
#include "vxhost/suggest.h"
#include "vxhost/verb_help.h"

namespace vxhost {

namespace {

// Bounds each count by itself and keeps it well inside an int. Counts that pass one by one can
// still multiply to a huge tree, which TooLarge catches after parsing.
constexpr int kLargestCount = 1000000;

// A whole number no larger than limit; the message completes "--items: ...".
CLI::Validator WholeNumber(std::uint64_t limit) {
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // message. The empty description at the end adds nothing to the option's help.
    return CLI::Validator(
        [limit](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            auto [at, fault] = std::from_chars(text.data(), end, value);
            // from_chars takes no leading space, plus sign or, for an unsigned type, minus sign.
            // The test at != end refuses trailing text: "12x" parses as 12 but stops at the x. A
            // number too large for 64 bits sets fault and gets this message too.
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
        // A pointer to member lets one table row name the field its option fills, so a new count
        // needs a row here and a field in GenerateOptions.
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
    // Each option binds to a field of o by reference, so o has to outlive the parse.
    // capture_default_str reads the field at this moment, so the defaults shown in the help are
    // those of GenerateOptions.
    for (const Count& c : counts)
        app.add_option(c.name, o.*(c.field), c.help)
            ->check(WholeNumber(kLargestCount))
            ->type_name("N")
            ->capture_default_str();
    app.add_option(
           "--batch-mode", o.batchMode,
           "the \"批次工程模式\" of a batch project (行业批次清单, 框招批次清单, or \"\");\n"
           "only with --sub-projects")
        ->check(CLI::IsMember({"行业批次清单", "框招批次清单", ""}).description(""))
        ->type_name("TEXT")
        ->capture_default_str();
    app.add_flag("--compact", o.compact, "write one line instead of indented JSON");
    app.add_option("-o,--output", o.output, "write to FILE instead of standard output")
        ->type_name("FILE");
}

// The size check that no single option can make.
std::string TooLarge(const GenerateOptions& o) {
    // The node count depends on all the sizes together, so this runs after the parse, when every
    // option has its final value.
    if (GeneratedNodeCount(o) <= kMaxGeneratedNodes) return std::string();
    return "more than " + Grouped(kMaxGeneratedNodes) + " nodes; choose smaller sizes";
}

const char* const kExitStatus =
    "Exit status: 0 done, 1 an expectation failed, 2 malformed input, a bad option\n"
    "or no plug-in, 130 interrupted (Ctrl-C) while a session file ran.";

const char* const kFooter =
    "Without a subcommand run is meant: vxhost ESTIMATE SESSION runs the session on\n"
    "the estimate, vxhost alone the bundled sample (what make demo runs).\n"
    "vxhost SUBCOMMAND --help gives the options of each.";

void AddSaveOptions(CLI::App& run, RunOptions& o) {
    // Kept in a variable because --in-place below excludes it: an estimate is saved to a named
    // file or to its own, not both.
    CLI::Option* save = run.add_option("-o,--save", o.save,
                                       "write the estimate to FILE when the session ends\n"
                                       "(save in a session writes there too)")
                            ->type_name("FILE");
    run.add_flag("--in-place", o.inPlace,
                 "write the estimate back to ESTIMATE when the session ends")
        ->excludes(save);
    run.add_flag("--compact", o.compact, "save on one line instead of indented JSON");
}

void AddRunOptions(CLI::App& run, RunOptions& o) {
    run.add_option("ESTIMATE", o.estimate,
                   "the estimate (JSON); without one the bundled sample,\n"
                   "and its session unless --interactive")
        ->type_name("");
    // Kept for --interactive to exclude, since the steps come either from a session file or from
    // the terminal.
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
    AddSaveOptions(run, o);
    run.add_option_function<std::string>(
           "--color",
           [&o](const std::string& when) {
               // The check below admits three words, so whatever is neither "always" nor "never"
               // is "auto". The default_str further down is just text for the help; the real
               // default is the initial value of RunOptions::colour.
               o.colour = when == "always"  ? ColourMode::Always
                          : when == "never" ? ColourMode::Never
                                            : ColourMode::Auto;
           },
           "colour the change lines: auto (at a terminal, unless\n"
           "NO_COLOR is set), always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
        ->type_name("WHEN")
        ->default_str("auto");
    run.add_flag("--verbose", o.verbose,
                 "also list the observers' keys and what the consumption-item\n"
                 "view heard after each command");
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
    // Only the first word is rewritten or inspected. {"a.json", "s.txt"} becomes {"run", "a.json",
    // "s.txt"}, {"--verbose"} becomes {"run", "--verbose"}, and an empty list becomes {"run"}.
    // Help flags stay in front so that they reach the main program and not run.
    if (!args.empty() && args[0] == "--classes") args[0] = "classes";
    static const char* const leading[] = {"run",   "generate", "classes", "help",
                                          "serve", "-h",       "--help"};
    bool named = !args.empty() &&
                 std::find(std::begin(leading), std::end(leading), args[0]) != std::end(leading);
    if (!named) args.insert(args.begin(), "run");
    return args;
}

const std::vector<std::string> kSubcommands = {"run", "generate", "classes", "help"};

// A first word that names neither a subcommand nor a file, but is near a subcommand's name.
std::string MistypedSubcommand(const std::vector<std::string>& args) {
    // An existing file wins over a similar name: a file called "rnu" is taken as an estimate,
    // while the same word without such a file is reported as a slip for run. An option or an empty
    // word is left to the parser.
    if (args.empty() || args[0].empty() || args[0][0] == '-' || access(args[0].c_str(), F_OK) == 0)
        return std::string();
    return DidYouMean(args[0], kSubcommands);
}

// The first argument that looks like an option and is none of the subcommand's, with the
// option likely meant.
std::string MistypedOption(const CLI::App& sub, const std::vector<std::string>& args) {
    std::vector<std::string> names;
    // CLI11 keeps long names without their dashes, so they are put back to compare with what was
    // typed.
    for (const CLI::Option* option : sub.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& arg : args) {
        // The size test passes over a bare "--", which names no option.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
        // Cuts off an attached value, so "--item=5" is compared as "--item". Without "=" find
        // gives npos and the whole word stays.
        std::string name = arg.substr(0, arg.find('='));
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        std::string hint = DidYouMean(name, names);
        if (!hint.empty()) return hint;
    }
    return std::string();
}

// vxhost help [VERB]: the verbs of the session language.
CommandLine VerbHelp(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // A new CommandLine already means Exit with status 0, so the successful paths below return it
    // unchanged.
    CommandLine line;
    if (words.empty()) {
        out << "The verbs of a session (vxhost help VERB explains one):\n";
        PrintVerbList(out);
        return line;
    }
    if (words.size() == 1 && PrintVerbHelp(out, words[0])) return line;
    err << "vxhost help: no verb \"" << words[0] << "\"" << DidYouMean(words[0], VerbNames())
        << " (vxhost help lists the verbs)\n";
    line.status = 2;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
    CommandLine line;
    CLI::App app(
        "Loads the plug-in as the application does and runs editing sessions on\n"
        "estimates through the host's command manager.",
        "vxhost");
    // Options start with "-" on every platform: "/data/estimate.json" stays a path on Windows.
    app.allow_windows_style_options(false);
    // Exactly one subcommand is required, which holds for the short forms because WithSubcommand
    // supplies "run".
    app.require_subcommand(1);
    CLI::App* run = app.add_subcommand("run", "load an estimate and run a session on it");
    // The options hold references into line, so line must stay in place until the parse is over.
    AddRunOptions(*run, line.run);
    CLI::App* generate = app.add_subcommand("generate", "write a synthetic estimate");
    AddGenerateOptions(*generate, line.generate);
    CLI::App* classes =
        app.add_subcommand("classes", "what createObject makes for each registration key");
    CLI::App* serve = app.add_subcommand("serve", "edit an estimate in the browser");
    AddServeOptions(*serve, line.serve);
    std::vector<std::string> helpWords;
    app.add_subcommand("help", "the verbs of a session, or one verb explained: help VERB")
        ->add_option("VERB", helpWords, "a verb of the session language")
        ->type_name("");
    // The callback is empty because --version is handled below, before the parse; registering it
    // here puts it in the help text.
    app.add_flag_callback(
        "--version", [] {}, "the versions of vxhost and of the plug-in library");
    app.footer(std::string(kFooter) + "\n" + kExitStatus);  // after the subcommands: theirs

    // Tested first, since WithSubcommand would otherwise turn it into an option of run.
    if (!args.empty() && args[0] == "--version") {
        line.action = args.size() == 1 ? CommandLine::Action::Version : CommandLine::Action::Exit;
        if (args.size() > 1) {
            err << "vxhost: --version takes no other arguments\n";
            line.status = 2;
        }
        return line;
    }
    // Comes before "run" is inserted; after that a mistyped subcommand would look like the path of
    // an estimate.
    if (std::string hint = MistypedSubcommand(args); !hint.empty()) {
        err << "vxhost: no subcommand or estimate file \"" << args[0] << "\"" << hint << "\n"
            << "(vxhost --help gives the subcommands)\n";
        line.status = 2;
        return line;
    }
    if (!args.empty() && args[0] == "help")
        return VerbHelp(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    std::vector<std::string> reversed = WithSubcommand(args);
    // CLI11's parse of a vector takes arguments from the back, so {"run", "a.json", "-i"} is
    // handed over as {"-i", "a.json", "run"}.
    std::reverse(reversed.begin(), reversed.end());  // as CLI11 reads them
    std::string where = "vxhost";
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request as an exception with exit code 0. app.exit prints the text
        // to out, and line still holds Exit with status 0.
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return line;
        }
        std::string hint;
        // Called without a filter, get_subcommands gives the subcommands that were parsed, so
        // where grows to, say, "vxhost run" and the hint is looked up among that subcommand's
        // options.
        for (CLI::App* sub : app.get_subcommands()) {
            where += " " + sub->get_name();
            hint = MistypedOption(*sub, args);
        }
        err << where << ": " << e.what() << hint << "\n"
            << "(" << where << " --help gives the options)\n";
        line.status = 2;
        return line;
    }
    // A CLI::App converts to true when it was parsed. Exactly one subcommand was, so the last
    // branch is run.
    if (*generate) {
        std::string fault = TooLarge(line.generate);
        if (!fault.empty()) {
            err << "vxhost generate: " << fault << "\n";
            line.status = 2;
            return line;
        }
        // count tells whether the option was typed, which its value cannot show when it equals the
        // default. This is a note and leaves the status at 0.
        if (generate->count("--batch-mode") > 0 && line.generate.subProjects == 0)
            err << "vxhost generate: note: --batch-mode has no effect without --sub-projects\n";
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
    app.allow_windows_style_options(false);
    AddGenerateOptions(app, o);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Callers get one exception type for both a parse error and an excessive total size,
        // without depending on CLI11.
        throw std::invalid_argument(e.what());
    }
    std::string fault = TooLarge(o);
    if (!fault.empty()) throw std::invalid_argument(fault);
    return o;
}

}  // namespace vxhost
