#pragma once

#include <string>

namespace gridlift {

// Settings of the recognition service and its workers. Every value has a default;
// an INI file (--config FILE, keys as below in sections [http], [redis], [limits],
// [worker]) and command-line options (--section.key=value) change them.
struct ServiceSettings {
    // [http]
    std::string listenHost = "0.0.0.0";
    int listenPort = 8443;
    std::string basePath = "/service";
    std::string certFile;   // TLS certificate chain (PEM); with keyFile the service speaks HTTPS
    std::string keyFile;
    int httpThreads = 256; // requests served at once, waiting ones included
    int ioTimeoutSec = 30;  // a client that sends or reads slower than this is dropped
    int maxWaitMs = 10000;  // longest wait a state request may ask for (?wait=ms)
    // [redis]
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    // The broker's password: from the environment variable GRIDLIFT_REDIS_PASSWORD
    // only (a secret, kept out of files and command lines); empty: no AUTH.
    std::string redisPassword;
    std::string stream = "gridlift:jobs";
    std::string group = "gridlift-workers";
    std::string keyPrefix = "gridlift:job:";
    // [limits]
    long long maxUploadBytes = 20LL * 1024 * 1024;
    int maxPictureSide = 12000;            // pixels, either side
    long long maxPicturePixels = 80000000; // width x height
    int jobTimeoutMs = 5 * 60 * 1000;      // recognition of one picture
    int jobTtlSec = 60 * 60;               // how long a job and its result are kept
    int maxAttempts = 3;                   // takes of one job before it fails
    // [worker]
    std::string recognizerProgram;         // empty: gridlift-recognizer beside the worker
    int recognizerThreads = 0;             // 0: the recognizer's own choice
    int claimIdleMs = 30000;               // a job idle this long in a dead worker's hands is taken again
    int heartbeatMs = 5000;                // a live worker renews its jobs this often
    int blockMs = 2000;                    // wait for new jobs

    // Applies --config and --key=value options; false with a message on a bad one.
    bool load(int argc, char **argv, std::string *error);
    // One "section.key=value" setting.
    bool set(const std::string &key, const std::string &value, std::string *error);
};

} // namespace gridlift
