/*
 * Fills the settings in three layers: the defaults in the struct, then the INI file, then the
 * command line, with the Redis password read last from the environment. File lines and options
 * both pass through one table in set(), which maps each key to its field and range, so both
 * sources are checked alike. Loading stops at the first bad entry, and what was applied before it
 * stays in place.
 */
#include "ServiceSettings.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace gridlift {

namespace {

std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The whole text must be a decimal number within min and max: "12x" stops at the x and is refused.
// A number too large for long long comes back clamped to its limit, which the ranges used here
// then refuse.
bool toNumber(const std::string &text, long long min, long long max, long long *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max)
        return false;
    *out = v;
    return true;
}

} // namespace

// A refused value leaves its field as it was. A new setting needs an entry in the table below, or
// it is reported as unknown.
bool ServiceSettings::set(const std::string &key, const std::string &value, std::string *error)
{
    using Setter = std::function<bool(const std::string &)>;
    auto text = [](std::string &field) { return Setter([&field](const std::string &v) { field = v; return true; }); };
    auto number = [](auto &field, long long min, long long max) {
        return Setter([&field, min, max](const std::string &v) {
            long long n = 0;
            if (!toNumber(v, min, max, &n))
                return false;
            // The cast loses nothing as long as the range given in the table fits the type of the
            // field.
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
            return true;
        });
    };
    // The setters refer to the fields of this very object, so the table is built on each call and
    // not kept.
    const std::map<std::string, Setter> setters = {
        {"http.listen_host", text(listenHost)},
        {"http.listen_port", number(listenPort, 0, 65535)},
        {"http.base_path", text(basePath)},
        {"http.cert_file", text(certFile)},
        {"http.key_file", text(keyFile)},
        {"http.threads", number(httpThreads, 1, 4096)},
        {"http.io_timeout_sec", number(ioTimeoutSec, 1, 3600)},
        {"http.max_wait_ms", number(maxWaitMs, 0, 600000)},
        {"redis.host", text(redisHost)},
        {"redis.port", number(redisPort, 1, 65535)},
        {"redis.stream", text(stream)},
        {"redis.group", text(group)},
        {"redis.key_prefix", text(keyPrefix)},
        {"limits.max_upload_bytes", number(maxUploadBytes, 1, 1LL << 34)},
        {"limits.max_picture_side", number(maxPictureSide, 1, 1000000)},
        {"limits.max_picture_pixels", number(maxPicturePixels, 1, 1LL << 40)},
        {"limits.job_timeout_ms", number(jobTimeoutMs, 100, 24 * 3600 * 1000)},
        {"limits.job_ttl_sec", number(jobTtlSec, 10, 30 * 24 * 3600)},
        {"limits.max_attempts", number(maxAttempts, 1, 100)},
        {"worker.recognizer", text(recognizerProgram)},
        {"worker.recognizer_threads", number(recognizerThreads, 0, 256)},
        {"worker.claim_idle_ms", number(claimIdleMs, 100, 24 * 3600 * 1000)},
        {"worker.heartbeat_ms", number(heartbeatMs, 50, 3600 * 1000)},
        {"worker.block_ms", number(blockMs, 10, 60000)},
    };
    const auto it = setters.find(key);
    if (it == setters.end()) {
        *error = "unknown setting " + key;
        return false;
    }
    if (!it->second(value)) {
        *error = "bad value for " + key + ": " + value;
        return false;
    }
    return true;
}

bool ServiceSettings::load(int argc, char **argv, std::string *error)
{
    std::map<std::string, std::string> options; // command line wins over the file
    std::string config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --config with nothing after it falls through to the check below and is refused as an
        // unknown option.
        if (arg == "--config" && i + 1 < argc) {
            config = argv[++i];
            continue;
        }
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) != 0 || eq == std::string::npos) {
            *error = "unknown option " + arg;
            return false;
        }
        // Splits at the first equals sign, so a value may contain more of them: --redis.port=6380
        // gives the key redis.port and the value 6380. A repeated option keeps its last value.
        options[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
    }
    if (!config.empty()) {
        std::ifstream in(config);
        if (!in) {
            *error = "cannot read " + config;
            return false;
        }
        std::string line, section;
        while (std::getline(in, line)) {
            line = trimmed(line);
            // Comments count only at the start of a line; a # after a value belongs to the value.
            if (line.empty() || line[0] == '#' || line[0] == ';')
                continue;
            if (line.front() == '[' && line.back() == ']') {
                section = trimmed(line.substr(1, line.size() - 2));
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                *error = config + ": not a setting: " + line;
                return false;
            }
            // A setting above the first section header gets a key such as ".port", which set()
            // refuses.
            const std::string key = section + "." + trimmed(line.substr(0, eq));
            if (!set(key, trimmed(line.substr(eq + 1)), error))
                return false;
        }
    }
    // Applied after the file so that these values replace the ones read from it.
    for (const auto &o : options)
        if (!set(o.first, o.second, error))
            return false;
    if (const char *password = std::getenv("GRIDLIFT_REDIS_PASSWORD"))
        redisPassword = password;
    return true;
}

} // namespace gridlift
