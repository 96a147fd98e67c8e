#pragma once

#include "ServiceSettings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace gridlift {

// One connection to Redis; reconnects on the next command after a fault.
// Not shared between threads.
class RedisConnection
{
public:
    explicit RedisConnection(const ServiceSettings &settings);
    ~RedisConnection();

    struct ReplyDeleter {
        void operator()(redisReply *r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

    // Null when Redis cannot be reached (the reply of an error is returned as it is).
    Reply command(const std::vector<std::string> &args);

private:
    bool connect();
    ServiceSettings m_settings;
    redisContext *m_context = nullptr;
};

// A job as the service and the workers see it.
struct JobInfo {
    bool found = false;
    std::string state; // queued, running, done, failed, cancelled
    std::string error; // message for the user when failed
    std::string owner;
    std::string languages;
    int attempts = 0;
};

// A job handed to a worker.
struct TakenJob {
    std::string entry; // stream entry id
    std::string id;    // job id
};

// The job queue on a Redis stream with a consumer group. Each job is a hash
// (state, owner, languages, attempts) with its picture and result beside it,
// all expiring after the job's lifetime. A result is stored once: the first
// worker to finish a job wins, any later one is dropped.
class JobStore
{
public:
    enum class Status { Ok, Unavailable, Exists, NotFound, Finished };

    explicit JobStore(const ServiceSettings &settings);

    // Service side.
    Status submit(const std::string &id, const std::string &owner, const std::string &languages,
                  const std::string &picture);
    Status info(const std::string &id, JobInfo *info);
    Status cancel(const std::string &id);
    Status result(const std::string &id, std::string *book);
    // Waits up to ms for the job to end (done, failed or cancelled); NotFound when it did not.
    Status waitForEnd(const std::string &id, int ms);
    bool ping();

    // Worker side.
    bool ensureGroup();
    // A job idle too long in another consumer's hands first, else a new one (waits blockMs).
    Status take(const std::string &consumer, TakenJob *job);
    Status picture(const std::string &id, std::string *bytes);
    // Counts a take; false when the job is cancelled, finished or out of attempts (then settled).
    Status begin(const TakenJob &job, const std::string &consumer, bool *run);
    // Renews the worker's hold on the job; tells whether it was cancelled meanwhile.
    Status heartbeat(const TakenJob &job, const std::string &consumer, bool *cancelled);
    Status finish(const TakenJob &job, const std::string &book);
    Status fail(const TakenJob &job, const std::string &message);

    const ServiceSettings &settings() const { return m_settings; }

private:
    std::string key(const std::string &id, const char *suffix = "") const;
    ServiceSettings m_settings;
    RedisConnection m_redis;
};

} // namespace gridlift
