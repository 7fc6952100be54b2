// `vxhost serve ESTIMATE`: the estimate editor in the browser. A local web server answers the
// editor page and its requests; every edit runs as a step of a session (vxhost/editor.h).
//
// Safe by default: it listens on 127.0.0.1 only, unless told another address (with a warning);
// every request must carry the random token of the printed address (the page sends it in the
// "X-Vx-Token" header, a download link in "?token="); requests from another origin or for another
// host name are refused; request bodies are JSON objects of bounded size.
#pragma once

#include <string>
#include <string_view>

#include "vxhost/session.h"

namespace vxhost {

struct ServeOptions {
    std::string estimate;
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
};

// Whether the token holds the same characters as the expected one, taking as long whatever they
// are (so that the time of an answer tells nothing of the token).
bool SameToken(std::string_view given, std::string_view expected);

// A new random token of 32 hexadecimal digits (128 bits).
std::string NewToken();

// Whether the address is one of this machine's loopback addresses (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& host);

// Loads the estimate, serves the editor until SIGINT or SIGTERM; the exit status (2 for an
// estimate that does not load or an address that cannot be listened on).
int Serve(CreateObjectFn create, const ServeOptions& options);

}  // namespace vxhost
