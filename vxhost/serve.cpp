// rand_s, the system's random numbers, is declared only when asked for before any header.
#ifdef _WIN32
#define _CRT_RAND_S
#endif
#include "vxhost/serve.h"

// The server runs where Debian's cpp-httplib is built (not in the Windows cross build, which
// has the editor's session machinery and the token checks but no server).
#ifdef _WIN32
#include <stdlib.h>
#else
#include <httplib.h>
#include <pthread.h>
#include <sys/random.h>
#endif

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "standin/utf8.h"
#include "vxhost/editor.h"
#include "vxhost/editor_assets.h"
#include "vxhost/estimate.h"
#include "vxhost/page_assets.h"
#include "vxhost/progress.h"

namespace vxhost {

using json = nlohmann::ordered_json;

#ifndef _WIN32
namespace {

// 1,048,576 bytes; Routes sets it as the limit for a request's body.
constexpr size_t kLargestRequest = 1 << 20;

// The editor page: its markup with the report's style sheet, its own and its script inline.
std::string EditorPage() {
    std::string page(page::kEditorHtml);
    // Replaces the first occurrence of the mark; a page without it stays as it is.
    auto put = [&page](const std::string& mark, const std::string& text) {
        size_t at = page.find(mark);
        if (at != std::string::npos) page.replace(at, mark.size(), text);
    };
    put("<!--vx:style-->",
        "<style>\n" + std::string(page::kStyle) + std::string(page::kEditorStyle) + "</style>");
    put("<!--vx:script-->", "<script>\n" + std::string(page::kEditorScript) + "</script>");
    return page;
}

// Who may ask: requests that carry the token, come from the editor's own origin and name the
// host the server listens as.
class Guard {
public:
    Guard(std::string token, const std::string& host, int port) : token_(std::move(token)) {
        std::string at = ":" + std::to_string(port);
        if (IsLoopback(host)) {
            for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) hosts_.insert(name + at);
            // Adds another loopback address such as 127.0.0.5. "::1" is left out because it is
            // already there in the bracketed form a Host header uses.
            if (host != "::1") hosts_.insert(host + at);
        } else if (host != "0.0.0.0" && host != "::") {
            hosts_.insert((host.find(':') != std::string::npos ? "[" + host + "]" : host) + at);
        }
        // Listening on every address, the server cannot know each name it is reached by: the
        // token and the origin still have to match.
    }

    // The refusal of a request (status and message), or status 0 for one that may pass.
    std::pair<int, std::string> Refusal(const httplib::Request& request) const {
        // The checks run from the host to the token to the body's type, and the first that fails
        // gives the answer. An empty hosts_ lets every Host value through to the next check.
        std::string host = request.get_header_value("Host");
        if (!hosts_.empty() && !hosts_.count(host))
            return {403, "the request names another host (\"" + host + "\")"};
        if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + host)
            return {403, "requests from another origin are refused"};
        // Browsers send this header themselves; "none" stands for an address the user opened
        // directly, as with the printed one. Clients that do not send it are judged by the other
        // checks.
        if (request.has_header("Sec-Fetch-Site")) {
            std::string site = request.get_header_value("Sec-Fetch-Site");
            if (site != "same-origin" && site != "none")
                return {403, "requests from another site are refused"};
        }
        // The header takes precedence: when it is present the query is not looked at, even if the
        // header's token is wrong.
        std::string given = request.has_header("X-Vx-Token")
                                ? request.get_header_value("X-Vx-Token")
                                : request.get_param_value("token");
        if (!SameToken(given, token_))
            return {401,
                    "the editor answers only the address vxhost serve printed, with its token"};
        // Only the start is compared, so "application/json; charset=utf-8" passes too.
        if (request.method == "POST" &&
            request.get_header_value("Content-Type").rfind("application/json", 0) != 0)
            return {415, "a request's body is JSON (Content-Type: application/json)"};
        return {0, std::string()};
    }

private:
    std::string token_;
    // Accepted Host values with their port; empty when listening on every address.
    std::set<std::string> hosts_;
};

// Invalid UTF-8 in a string would make dump throw; the replace handler puts the replacement
// character in its place, so an answer still goes out.
void Answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void Refuse(httplib::Response& response, int status, const std::string& message) {
    Answer(response, status, {{"error", message}});
}

// Runs a request's work and answers its result: a refused request and a malformed body each
// with their status and message, a step that could not run as written with 422.
template <typename Work>
void Serving(const httplib::Request& request, httplib::Response& response, Work&& work) {
    // For a GET the work gets a null body. What kind of JSON value a POST holds is not checked
    // here, and exceptions other than the two caught below go on to the caller.
    try {
        json body;
        if (request.method == "POST") {
            try {
                body = json::parse(request.body);
            } catch (const json::parse_error& e) {
                return Refuse(response, 400, std::string("malformed JSON: ") + e.what());
            }
        }
        json result = work(body);
        // The work reports a step that failed through an "error" member of its result, which still
        // goes out whole, with 422 in place of 200.
        Answer(response, result.contains("error") ? 422 : 200, result);
    } catch (const RequestError& e) {
        Refuse(response, 400, e.what());
    } catch (const BusyError& e) {
        Refuse(response, 409, e.what());
    }
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The session file's name for an estimate file: "sample.json" gives "sample.session".
std::string SessionFileName(const std::string& estimate) {
    std::string name = BaseName(estimate);
    size_t dot = name.find_last_of('.');
    // A leading dot is not taken for an extension: ".json" keeps its name, while "a.b.json"
    // becomes "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    std::string safe;
    // The name goes between quotes in a response header, so quotes, backslashes and control
    // characters become "_". The cast keeps the bytes of non-ASCII letters, which would be
    // negative, and so below 0x20, where char is signed.
    for (char c : name)
        safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    return (safe.empty() ? "edits" : safe) + ".session";
}

// The handlers keep references to the editor and the guard, so both must live until the server has
// stopped listening. Of the options only the download name is kept, as a copy.
void Routes(httplib::Server& server, Editor& editor, const Guard& guard, const ServeOptions& o) {
    server.set_payload_max_length(kLargestRequest);
    // Runs ahead of every route, so a new route is guarded without further code. The headers are
    // set before the check and go out with refusals as well; Unhandled passes the request on to
    // its route.
    server.set_pre_routing_handler(
        [&guard](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            response.set_header("X-Content-Type-Options", "nosniff");
            response.set_header("Referrer-Policy", "no-referrer");
            response.set_header("X-Frame-Options", "DENY");
            auto [status, message] = guard.Refusal(request);
            if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
            Refuse(response, status, message);
            return httplib::Server::HandlerResponse::Handled;
        });
    // Put together once and shared by all requests; being static, it needs no capture in the
    // handler.
    static const std::string page = EditorPage();
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        // The inline allowances are needed because EditorPage puts the style and script into the
        // markup itself; connect-src lets the script call this server and no other.
        response.set_header("Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src "
                            "'unsafe-inline'; connect-src 'self'; img-src 'self' data:; "
                            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
        response.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/api/state", [&editor](const httplib::Request& rq, httplib::Response& rs) {
        Serving(rq, rs, [&editor](const json&) { return editor.State(); });
    });
    server.Post("/api/children", [&editor](const httplib::Request& rq, httplib::Response& rs) {
        Serving(rq, rs, [&editor](const json& body) { return editor.Children(body); });
    });
    server.Post("/api/do", [&editor](const httplib::Request& rq, httplib::Response& rs) {
        Serving(rq, rs, [&editor](const json& body) { return editor.Do(body); });
    });
    server.Post("/api/answer", [&editor](const httplib::Request& rq, httplib::Response& rs) {
        Serving(rq, rs, [&editor](const json& body) { return editor.Answer(body); });
    });
    std::string download = SessionFileName(o.estimate);
    // Answers plain text, not JSON, so it does without Serving and turns a BusyError into 409
    // itself.
    server.Get("/api/session", [&editor, download](const httplib::Request&,
                                                   httplib::Response& response) {
        try {
            response.set_header("Content-Disposition", "attachment; filename=\"" + download + "\"");
            response.set_content(editor.SessionText(), "text/plain; charset=utf-8");
        } catch (const BusyError& e) {
            Refuse(response, 409, e.what());
        }
    });
    // Also called for refusals that already carry a message; the test for an empty body keeps that
    // message from being overwritten.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) Refuse(response, response.status, "no such page");
    });
}

}  // namespace
#endif

// Differences are gathered with "or" and there is no early return. A missing character counts as
// 0, and unequal lengths set the result from the start, so "ab" does not match "abc", nor "abcd"
// match "abc". An empty expected token matches nothing.
bool SameToken(std::string_view given, std::string_view expected) {
    // Every character of the expected token is compared, whatever the length given.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < expected.size(); ++i) {
        unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(expected[i]));
    }
    return difference == 0 && !expected.empty();
}

std::string NewToken() {
    unsigned char bytes[16];
#ifdef _WIN32
    // rand_s gives one unsigned int at a time; with 4 bytes each, four rounds fill the 16 bytes.
    for (size_t i = 0; i < sizeof bytes; i += sizeof(unsigned int)) {
        unsigned int word = 0;
        if (rand_s(&word) != 0) throw std::runtime_error("no random numbers for the token");
        std::memcpy(bytes + i, &word, sizeof word);
    }
#else
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may be interrupted or give fewer bytes than asked for, so the loop goes on
        // from what it has got.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random numbers for the token");
        }
        got += static_cast<size_t>(n);
    }
#endif
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xA7 gives "a7", and 16 bytes give 32 digits.
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool IsLoopback(const std::string& host) {
    // Judged by the text alone; no name is looked up.
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

#ifdef _WIN32
int Serve(CreateObjectFn, const ServeOptions&) {
    std::cerr << "vxhost serve: not built for this platform\n";
    return 2;
}
#else
// Loads first, then binds, then prints the address, then serves until a signal. The project in
// loaded is declared outside the block below because the editor works on it throughout.
int Serve(CreateObjectFn create, const ServeOptions& o) {
    LoadSummary loaded;
    try {
        auto progress = Progress::OnStderr("vxhost: loading " + o.estimate);
        loaded = LoadEstimateFile(o.estimate, progress.get());
    } catch (const EstimateError& e) {
        std::cerr << "vxhost: " << e.what() << "\n";
        return 2;
    }
    std::cout << o.estimate << ": project " << ToUtf8(loaded.project->id) << ", " << loaded.nodes
              << " nodes\n";
    if (!IsLoopback(o.host))
        std::cerr << "vxhost serve: warning: listening on " << o.host
                  << ", not on this machine alone: whoever reaches it and learns the token can "
                     "edit the estimate\n";

    // SIGINT and SIGTERM go to one thread that stops the server; every other thread, started
    // from here, keeps them blocked.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // sigwait needs its signals blocked, and threads inherit the mask of the one that starts them.
    // This must therefore stay ahead of whatever starts a thread, the server's workers included.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    int status = 0;
    {
        // Declared before the server so that it is destroyed after it, as the server's handlers
        // refer to it.
        Editor editor(*loaded.project, create, {o.estimate, loaded.nodes}, &std::cout);
        httplib::Server server;
        std::string token = NewToken();
        // Both ways give a port above 0 or a failure. Binding comes before the guard and the
        // printed address since both need the real port, which is unknown until now when 0 was
        // asked for.
        int port = o.port == 0 ? server.bind_to_any_port(o.host)
                               : (server.bind_to_port(o.host, o.port) ? o.port : -1);
        if (port <= 0) {
            std::cerr << "vxhost serve: cannot listen on " << o.host
                      << (o.port ? ":" + std::to_string(o.port) : std::string()) << "\n";
            status = 2;
        } else {
            Guard guard(token, o.host, port);
            Routes(server, editor, guard, o);
            std::string shown = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
            std::cout << "vxhost serve: open http://" << shown << ":" << port << "/?token=" << token
                      << "\nvxhost serve: Ctrl+C stops the server\n"
                      << std::flush;
            std::atomic<bool> stopped{false};
            // Uses the locals by reference and is joined before they go. stopped is set before the
            // server is told to stop, so that the main thread sees it once listening ends.
            std::thread signals([&] {
                int signal = 0;
                sigwait(&stopping, &signal);
                stopped = true;
                server.stop();
            });
            server.listen_after_bind();
            // If listening ended by itself, the thread is still waiting in sigwait and the join
            // would hang; a SIGTERM sent to that thread alone wakes it.
            if (!stopped) pthread_kill(signals.native_handle(), SIGTERM);
            signals.join();
            if (editor.Unsaved())
                std::cout << "vxhost serve: stopped; the changes since the last save are not "
                             "saved\n";
            else
                std::cout << "vxhost serve: stopped\n";
        }
    }
    // A second Ctrl+C during the shutdown stays pending and takes effect only here, after the
    // editor and the server are gone.
    pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
    return status;
}
#endif

}  // namespace vxhost
