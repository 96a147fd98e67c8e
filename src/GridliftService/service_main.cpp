// gridlift-service: the recognition service's HTTP(S) front. It keeps nothing
// itself: an upload becomes a job on the queue, and state and result are read
// back from there, so any number of these run behind one address.
//
//   POST   <base>/jobs?languages=English,...   body: the picture (JPEG or PNG)
//          X-Gridlift-Account, X-Gridlift-User: who asks; X-Gridlift-Job: an id the
//          client chose, so that repeating an upload finds the same job
//   GET    <base>/jobs/<id>[?wait=ms] {"id", "state", "error"}; with wait, answers once
//          the job ends or the time is up
//   GET    <base>/jobs/<id>/result   the workbook
//   DELETE <base>/jobs/<id>          cancels the job
//   GET    <base>/health
// Errors answer {"error": message} with a fitting status.
#include "JobStore.h"
#include "PictureHeader.h"
#include "ServiceMessages.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <regex>

using namespace gridlift;

namespace {

// Global because a signal handler gets no argument of its own; main sets it before it installs the
// handlers.
httplib::Server *g_server = nullptr;

// Stopping the server makes listen_after_bind return, so main ends normally with 0.
void onStopSignal(int)
{
    if (g_server)
        g_server->stop();
}

// Quotes a text for JSON. Quotes, backslashes and control characters are escaped; all other bytes,
// UTF-8 sequences among them, pass unchanged.
std::string jsonText(const std::string &s)
{
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, UTF-8 bytes would be negative where char is signed and would be
            // taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void answerError(httplib::Response &res, int status, const char *message)
{
    res.status = status;
    res.set_content("{\"error\":" + jsonText(message) + "}", "application/json");
}

// The error member is left out when there is no message, so its presence alone tells the client
// that there is one.
void answerJob(httplib::Response &res, int status, const std::string &id, const JobInfo &info)
{
    std::string body = "{\"id\":" + jsonText(id) + ",\"state\":" + jsonText(info.state);
    if (!info.error.empty())
        body += ",\"error\":" + jsonText(info.error);
    res.status = status;
    res.set_content(body + "}", "application/json");
}

// Two lowercase digits for each byte, high half first: 0xAF gives "af". Lowercase matters, as
// kJobId accepts no capitals.
std::string hex(const unsigned char *bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Who a job belongs to, as a digest: the account and e-mail themselves are never stored or logged.
std::string ownerOf(const httplib::Request &req)
{
    // The line break keeps the two parts apart; without it "ab" with "c" and "a" with "bc" would
    // give the same owner.
    const std::string who = req.get_header_value("X-Gridlift-Account") + "\n" + req.get_header_value("X-Gridlift-User");
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(who.data()), who.size(), digest);
    return hex(digest, sizeof digest);
}

// Makes a random UUID of version 4, in the form kJobId accepts. Empty when OpenSSL has no random
// bytes to give; the upload is then answered with 503.
std::string newJobId()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        return std::string();
    // Byte 6 carries the version and byte 8 the variant: 0xFF becomes 0x4F in the first and 0xBF
    // in the second.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    const std::string h = hex(b, sizeof b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

const std::regex kJobId("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
// One to sixteen names of at most 40 characters each, with commas between them and no spaces.
const std::regex kLanguages("[A-Za-z_+]{1,40}(,[A-Za-z_+]{1,40}){0,15}");
// Empty, or segments that each begin with a slash. A slash at the end is refused because the
// routes append "/jobs" and the like.
const std::regex kBasePath("(/[A-Za-z0-9._-]+)*");

// The settings count only on a thread's first call, which creates its store; later calls return
// that same store. Handlers must therefore fetch it on the thread that serves the request and not
// pass it to another.
JobStore &store(const ServiceSettings &settings)
{
    // One Redis connection per request thread.
    thread_local JobStore s(settings);
    return s;
}

// The handlers keep a reference to the settings, so these must outlive the server; main holds
// both. ownJob is a local and is copied into each handler that uses it.
void routes(httplib::Server &server, const ServiceSettings &settings)
{
    const std::string base = settings.basePath;
    // Its parentheses are the only group in the route patterns, as kBasePath allows none in the
    // base, so matches[1] is the job id. The shape is looser than kJobId; an id that no job has is
    // answered by the lookup.
    const std::string idPattern = "([0-9a-f-]{36})";

    // All checks on the request come before submit(), so a refused upload leaves nothing in the
    // queue.
    server.Post(base + "/jobs", [&settings](const httplib::Request &req, httplib::Response &res) {
        std::string languages = req.has_param("languages") ? req.get_param_value("languages") : "English";
        std::string id = req.get_header_value("X-Gridlift-Job");
        if (!std::regex_match(languages, kLanguages) || (!id.empty() && !std::regex_match(id, kJobId)))
            return answerError(res, 400, messages::kBadRequest);
        if (req.body.size() > size_t(settings.maxUploadBytes))
            return answerError(res, 413, messages::kUploadTooLarge);
        int w = 0, h = 0;
        if (!pictureSize(req.body, &w, &h))
            return answerError(res, 400, messages::kPictureUnreadable);
        // Both limits are needed: with the defaults, 12000 x 12000 passes the side check but has
        // 144000000 pixels, over the 80000000 allowed. The product is taken in long long because
        // sides up to the permitted 1000000 would overflow int.
        if (w > settings.maxPictureSide || h > settings.maxPictureSide
            || (long long)w * h > settings.maxPicturePixels)
            return answerError(res, 422, messages::kPictureTooBig);
        if (id.empty())
            id = newJobId();
        if (id.empty())
            return answerError(res, 503, messages::kUnavailable);
        const std::string owner = ownerOf(req);
        JobStore &jobs = store(settings);
        switch (jobs.submit(id, owner, languages, req.body)) {
        case JobStore::Status::Ok: {
            JobInfo info;
            info.state = "queued";
            return answerJob(res, 202, id, info);
        }
        // A repeated upload under the same id is answered with the job's present state and 200,
        // not 202. An id that belongs to another owner is refused without saying so.
        case JobStore::Status::Exists: {
            JobInfo info;
            if (jobs.info(id, &info) != JobStore::Status::Ok || info.owner != owner)
                return answerError(res, 400, messages::kBadRequest);
            return answerJob(res, 200, id, info);
        }
        default:
            return answerError(res, 503, messages::kUnavailable);
        }
    });

    // The job of this request's owner, or an answer why not.
    auto ownJob = [&settings](const httplib::Request &req, httplib::Response &res, JobInfo *info) {
        switch (store(settings).info(req.matches[1], info)) {
        case JobStore::Status::Ok:
            // Another owner's job gets the same 404 as an unknown one, so the answer does not
            // reveal that the id exists. Whenever this returns false the response is already
            // filled, and the caller just returns.
            if (info->owner == ownerOf(req))
                return true;
            answerError(res, 404, messages::kUnknownJob);
            return false;
        case JobStore::Status::NotFound:
            answerError(res, 404, messages::kUnknownJob);
            return false;
        default:
            answerError(res, 503, messages::kUnavailable);
            return false;
        }
    };

    server.Get(base + "/jobs/" + idPattern, [ownJob, &settings](const httplib::Request &req, httplib::Response &res) {
        JobInfo info;
        if (!ownJob(req, res, &info))
            return;
        // Text that is not a number reads as 0 and means no wait, as does a negative value.
        const int wait = req.has_param("wait") ? std::atoi(req.get_param_value("wait").c_str()) : 0;
        if (wait > 0 && (info.state == "queued" || info.state == "running")) {
            // The status is not needed, since the job is read again below whether it ended or the
            // time ran out. The wait holds this thread and its Redis connection, which is why
            // maxWaitMs caps what the client asks for.
            store(settings).waitForEnd(req.matches[1], std::min(wait, settings.maxWaitMs));
            if (!ownJob(req, res, &info))
                return;
        }
        answerJob(res, 200, req.matches[1], info);
    });

    server.Get(base + "/jobs/" + idPattern + "/result",
               [ownJob, &settings](const httplib::Request &req, httplib::Response &res) {
                   JobInfo info;
                   if (!ownJob(req, res, &info))
                       return;
                   std::string book;
                   // Failed and cancelled jobs also end here, as they have no workbook to give.
                   if (info.state != "done")
                       return answerError(res, 409, messages::kNotFinished);
                   const JobStore::Status s = store(settings).result(req.matches[1], &book);
                   // The job can expire between reading its state and fetching the result.
                   if (s == JobStore::Status::NotFound)
                       return answerError(res, 404, messages::kUnknownJob);
                   if (s != JobStore::Status::Ok)
                       return answerError(res, 503, messages::kUnavailable);
                   res.set_content(book, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
               });

    server.Delete(base + "/jobs/" + idPattern, [ownJob, &settings](const httplib::Request &req, httplib::Response &res) {
        JobInfo info;
        if (!ownJob(req, res, &info))
            return;
        // Any other status goes on to answer 200 with the state read afresh, so a job that ended
        // before the cancel shows how it ended.
        if (store(settings).cancel(req.matches[1]) == JobStore::Status::Unavailable)
            return answerError(res, 503, messages::kUnavailable);
        store(settings).info(req.matches[1], &info);
        answerJob(res, 200, req.matches[1], info);
    });

    // Healthy means that Redis answers too, since without it no request about a job can be served.
    server.Get(base + "/health", [&settings](const httplib::Request &, httplib::Response &res) {
        if (store(settings).ping())
            res.set_content("ok\n", "text/plain");
        else
            answerError(res, 503, messages::kUnavailable);
    });

    // Answers the library gives itself (too large, unparsable, no such route) get a message too.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // The handlers above have already written their own message; without this test it would be
        // replaced by a general one.
        if (!res.body.empty())
            return;
        if (res.status == 413)
            answerError(res, 413, messages::kUploadTooLarge);
        else if (res.status == 404)
            answerError(res, 404, messages::kUnknownJob);
        else
            answerError(res, res.status, messages::kBadRequest);
    });
    // The text of the exception is neither sent nor logged; the client gets only the general
    // message.
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        answerError(res, 500, messages::kUnavailable);
    });
    // Method, path and status only: no query, headers or body.
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
}

} // namespace

int main(int argc, char **argv)
{
    ServiceSettings settings;
    std::string error;
    if (!settings.load(argc, argv, &error)) {
        std::fprintf(stderr, "gridlift-service: %s\n", error.c_str());
        return 2;
    }
    // set() takes any text for this key, so its form is checked here, before the routes are built
    // from it.
    if (!std::regex_match(settings.basePath, kBasePath)) {
        std::fprintf(stderr, "gridlift-service: bad value for http.base_path: %s\n", settings.basePath.c_str());
        return 2;
    }
    std::unique_ptr<httplib::Server> server;
    // One of the two files is enough to ask for HTTPS. With the other missing the server is not
    // valid and the start fails below, instead of falling back to plain HTTP.
    if (!settings.certFile.empty() || !settings.keyFile.empty()) {
        server.reset(new httplib::SSLServer(settings.certFile.c_str(), settings.keyFile.c_str()));
    } else {
        std::fprintf(stderr, "gridlift-service: no certificate configured; speaking plain HTTP (for a TLS proxy in front)\n");
        server.reset(new httplib::Server);
    }
    if (!server->is_valid()) {
        std::fprintf(stderr, "gridlift-service: the certificate or key could not be loaded\n");
        return 2;
    }
    // One byte past the limit is enough to tell an upload is too large.
    server->set_payload_max_length(size_t(settings.maxUploadBytes));
    server->set_read_timeout(settings.ioTimeoutSec, 0);
    server->set_write_timeout(settings.ioTimeoutSec, 0);
    server->set_tcp_nodelay(true);
    const int threads = settings.httpThreads;
    // Each pool thread that reaches store() opens its own Redis connection, so this number also
    // bounds the connections of this process: 256 by default.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    routes(*server, settings);

    g_server = server.get();
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    // A client that leaves in the middle of an answer would otherwise end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    int port = settings.listenPort;
    // Port 0 lets the system choose a free port. Both ways of binding report failure as -1 for the
    // test below.
    if (port == 0) {
        port = server->bind_to_any_port(settings.listenHost.c_str());
    } else if (!server->bind_to_port(settings.listenHost.c_str(), port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "gridlift-service: cannot listen on %s:%d\n", settings.listenHost.c_str(),
                     settings.listenPort);
        return 1;
    }
    // Tests and orchestrators read the port from this line.
    std::fprintf(stdout, "listening %d\n", port);
    // Needed because the next call blocks until the server stops, and output to a pipe would stay
    // in the buffer until then.
    std::fflush(stdout);
    server->listen_after_bind();
    return 0;
}
