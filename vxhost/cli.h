// The host program's command line: the subcommands run (the default), generate and classes, each
// with its --help; errors name the option and give status 2.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "vxhost/generate.h"
#include "vxhost/serve.h"
#include "vxhost/terminal.h"

namespace vxhost {

struct RunOptions {
    std::string estimate;  // "": the bundled sample
    std::string session;   // "": none; "-": standard input
    bool interactive = false;
    std::string report;    // the report page to write; "": none
    std::string save;      // the file the estimate is saved to after the session; "": none
    bool inPlace = false;  // save back to the estimate's own file
    bool compact = false;  // saved on one line
    ColourMode colour = ColourMode::Auto;
    bool verbose = false;  // the observers' keys and what the view heard
};

struct CommandLine {
    enum class Action { Run, Generate, Classes, Version, Serve, Exit };
    Action action = Action::Exit;
    int status = 0;  // Exit: 0 after a help text, 2 after an error
    RunOptions run;
    GenerateOptions generate;
    ServeOptions serve;
};

// Reads the arguments after the program name. Today's forms stay: no subcommand means run
// ("vxhost ESTIMATE SESSION"), and "--classes" is the classes subcommand. "help [VERB]" prints
// the verbs of the session language (or one verb explained) and "--version" asks for the
// versions. A help text goes to out, an error to err; a mistyped option or subcommand is named
// with the one likely meant.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);

// The options of generate alone ("--seed N --items N ..."); std::invalid_argument with the
// message that names the option.
GenerateOptions ParseGenerateOptions(const std::vector<std::string>& args);

}  // namespace vxhost
