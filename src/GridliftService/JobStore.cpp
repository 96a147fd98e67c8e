/*
 * Keeps jobs in Redis and hands them to workers through a stream and its consumer group. Each job
 * has a hash with its state, and sibling keys for the picture, the result and an end marker.
 * submit() fills these and adds a stream entry; a worker then calls take(), begin(), heartbeat()
 * while it works, and finish() or fail(). Clients follow along with info(), waitForEnd() and
 * result(), or call cancel(). Transitions out of the queued and running states go through Lua
 * scripts, which Redis runs atomically, so competing workers and clients cannot both end one job.
 */
#include "JobStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gridlift {

namespace {

// Copies by length, so picture and result bytes containing zeros survive. Error text is included
// because callers compare its prefix, such as NOGROUP; a null, nil, integer or array reply gives
// an empty string.
std::string str(const redisReply *r)
{
    if (r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR))
        return std::string(r->str, r->len);
    return std::string();
}

// A null reply means that the connection failed. A nil reply is not an error here, so callers that
// read a value must check the type as well.
bool isError(const redisReply *r)
{
    return !r || r->type == REDIS_REPLY_ERROR;
}

// Marks a job failed unless it has already ended; acknowledges its entry.
const char kFailScript[] =
    "local s = redis.call('HGET', KEYS[1], 'state')\n"
    "if s == 'queued' or s == 'running' then\n"
    "  redis.call('HSET', KEYS[1], 'state', 'failed', 'error', ARGV[3])\n"
    "  redis.call('RPUSH', KEYS[3], '1')\n"
    "  redis.call('EXPIRE', KEYS[3], ARGV[4])\n"
    "end\n"
    "redis.call('XACK', KEYS[2], ARGV[1], ARGV[2])\n"
    "redis.call('XDEL', KEYS[2], ARGV[2])\n"
    "return 1\n";

// Stores the result once (the first finisher wins) unless the job was cancelled.
const char kFinishScript[] =
    "local s = redis.call('HGET', KEYS[1], 'state')\n"
    "local stored = 0\n"
    "if (s == 'queued' or s == 'running') and redis.call('SET', KEYS[3], ARGV[3], 'NX', 'EX', ARGV[4]) then\n"
    "  redis.call('HSET', KEYS[1], 'state', 'done')\n"
    "  redis.call('DEL', KEYS[4])\n"
    "  redis.call('RPUSH', KEYS[5], '1')\n"
    "  redis.call('EXPIRE', KEYS[5], ARGV[4])\n"
    "  stored = 1\n"
    "end\n"
    "redis.call('XACK', KEYS[2], ARGV[1], ARGV[2])\n"
    "redis.call('XDEL', KEYS[2], ARGV[2])\n"
    "return stored\n";

// Counts a take of a job that is still wanted; 1 run, 0 settled, 2 out of attempts.
const char kBeginScript[] =
    "local s = redis.call('HGET', KEYS[1], 'state')\n"
    "if s ~= 'queued' and s ~= 'running' then return 0 end\n"
    "local n = redis.call('HINCRBY', KEYS[1], 'attempts', 1)\n"
    "if n > tonumber(ARGV[1]) then return 2 end\n"
    "redis.call('HSET', KEYS[1], 'state', 'running', 'worker', ARGV[2])\n"
    "return 1\n";

// Cancels a job that has not ended; 1 cancelled, 0 already ended, -1 unknown.
const char kCancelScript[] =
    "local s = redis.call('HGET', KEYS[1], 'state')\n"
    "if not s then return -1 end\n"
    "if s == 'queued' or s == 'running' then\n"
    "  redis.call('HSET', KEYS[1], 'state', 'cancelled')\n"
    "  redis.call('DEL', KEYS[2])\n"
    "  redis.call('RPUSH', KEYS[3], '1')\n"
    "  redis.call('EXPIRE', KEYS[3], ARGV[1])\n"
    "  return 1\n"
    "end\n"
    "return 0\n";

} // namespace

void RedisConnection::ReplyDeleter::operator()(redisReply *r) const
{
    freeReplyObject(r);
}

RedisConnection::RedisConnection(const ServiceSettings &settings)
    : m_settings(settings)
{
}

// The context is null when nothing has connected yet or when the last connection was dropped.
RedisConnection::~RedisConnection()
{
    if (m_context)
        redisFree(m_context);
}

// Connects on demand and returns at once if a context exists. A context is kept only after the
// connection and any AUTH have succeeded, so a non-null m_context means that commands can be sent.
bool RedisConnection::connect()
{
    if (m_context)
        return true;
    const timeval timeout{2, 0};
    m_context = redisConnectWithTimeout(m_settings.redisHost.c_str(), m_settings.redisPort, timeout);
    // hiredis can return a context that carries an error; that one must be freed too.
    if (!m_context || m_context->err) {
        if (m_context)
            redisFree(m_context);
        m_context = nullptr;
        return false;
    }
    // Blocking reads wait blockMs or maxWaitMs; anything else answers at once.
    const timeval io{(std::max(m_settings.blockMs, m_settings.maxWaitMs) + 5000) / 1000, 0};
    // The socket timeout has to outlast the longest blocking command, or a quiet wait would look
    // like a broken connection. With blockMs 2000 and maxWaitMs 30000 it is 35 seconds.
    redisSetTimeout(m_context, io);
    if (!m_settings.redisPassword.empty()) {
        // %b takes a pointer and a length, so a password with spaces or zero bytes stays a single
        // argument.
        auto *reply = static_cast<redisReply *>(redisCommand(m_context, "AUTH %b", m_settings.redisPassword.data(),
                                                             m_settings.redisPassword.size()));
        const bool accepted = reply && reply->type == REDIS_REPLY_STATUS;
        if (reply)
            freeReplyObject(reply);
        if (!accepted) {
            redisFree(m_context);
            m_context = nullptr;
            return false;
        }
    }
    return true;
}

// Sends one command and returns its reply, or null when no connection could be made or both
// attempts broke. An error reply from Redis is an answer: it is returned and not retried.
RedisConnection::Reply RedisConnection::command(const std::vector<std::string> &args)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connect())
            return nullptr;
        std::vector<const char *> argv;
        std::vector<size_t> lengths;
        for (const std::string &a : args) {
            // These pointers borrow from args, which outlives the call. The separate lengths let
            // binary values pass unchanged.
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        auto *r = static_cast<redisReply *>(
            redisCommandArgv(m_context, int(argv.size()), argv.data(), lengths.data()));
        if (r)
            return Reply(r);
        // Connection fault: drop it and try once on a fresh one.
        redisFree(m_context);
        m_context = nullptr;
    }
    return nullptr;
}

JobStore::JobStore(const ServiceSettings &settings)
    : m_settings(settings)
    , m_redis(settings)
{
}

// All keys of a job share the prefix and id: prefix "job:" and id "42" give "job:42:picture" for
// the suffix ":picture".
std::string JobStore::key(const std::string &id, const char *suffix) const
{
    return m_settings.keyPrefix + id + suffix;
}

bool JobStore::ping()
{
    auto r = m_redis.command({"PING"});
    return r && str(r.get()) == "PONG";
}

JobStore::Status JobStore::submit(const std::string &id, const std::string &owner, const std::string &languages,
                                  const std::string &picture)
{
    const std::string ttl = std::to_string(m_settings.jobTtlSec);
    // The job's hash is made only once per id: a repeated upload finds it.
    auto created = m_redis.command({"HSETNX", key(id), "owner", owner});
    if (isError(created.get()))
        return Status::Unavailable;
    // HSETNX answers 0 when the owner field is already there, so the existing job is left
    // untouched.
    if (created->integer == 0)
        return Status::Exists;
    auto r = m_redis.command({"HSET", key(id), "state", "queued", "languages", languages, "attempts", "0"});
    auto p = m_redis.command({"SET", key(id, ":picture"), picture, "EX", ttl});
    auto e = m_redis.command({"EXPIRE", key(id), ttl});
    // Added last, so that a worker woken by the entry already finds the state and the picture.
    auto x = m_redis.command({"XADD", m_settings.stream, "*", "job", id});
    if (isError(r.get()) || isError(p.get()) || isError(e.get()) || isError(x.get())) {
        // Removing the hash frees the id for another submit. If the stream entry did get in,
        // begin() finds no state for it and settles it.
        m_redis.command({"DEL", key(id), key(id, ":picture")});
        return Status::Unavailable;
    }
    return Status::Ok;
}

JobStore::Status JobStore::info(const std::string &id, JobInfo *info)
{
    auto r = m_redis.command({"HGETALL", key(id)});
    if (isError(r.get()) || r->type != REDIS_REPLY_ARRAY)
        return Status::Unavailable;
    *info = JobInfo();
    // HGETALL returns names and values alternately, hence the step of two.
    for (size_t i = 0; i + 1 < r->elements; i += 2) {
        const std::string name = str(r->element[i]);
        const std::string value = str(r->element[i + 1]);
        if (name == "state")
            info->state = value;
        else if (name == "error")
            info->error = value;
        else if (name == "owner")
            info->owner = value;
        else if (name == "languages")
            info->languages = value;
        else if (name == "attempts")
            info->attempts = std::atoi(value.c_str());
    }
    // A missing key gives an empty array and so no state. A hash that holds only its owner, as
    // between the first two steps of submit(), also counts as not found.
    info->found = !info->state.empty();
    return info->found ? Status::Ok : Status::NotFound;
}

// Leaves the stream entry alone: begin() settles it if the job was still waiting, and a running
// worker learns of the cancellation from heartbeat().
JobStore::Status JobStore::cancel(const std::string &id)
{
    auto r = m_redis.command({"EVAL", kCancelScript, "3", key(id), key(id, ":picture"), key(id, ":ended"),
                              std::to_string(m_settings.jobTtlSec)});
    if (isError(r.get()))
        return Status::Unavailable;
    if (r->integer < 0)
        return Status::NotFound;
    return r->integer == 1 ? Status::Ok : Status::Finished;
}

JobStore::Status JobStore::result(const std::string &id, std::string *book)
{
    auto r = m_redis.command({"GET", key(id, ":result")});
    if (isError(r.get()))
        return Status::Unavailable;
    if (r->type != REDIS_REPLY_STRING)
        return Status::NotFound;
    *book = str(r.get());
    return Status::Ok;
}

JobStore::Status JobStore::waitForEnd(const std::string &id, int ms)
{
    char seconds[32];
    // BLPOP takes seconds, and zero would block forever, hence the minimum of 1 ms. For example,
    // 1500 becomes "1.500" and 0 becomes "0.001".
    std::snprintf(seconds, sizeof seconds, "%.3f", std::max(ms, 1) / 1000.0);
    // The scripts push to this list when a job ends, so an end that came before the wait is still
    // seen. On timeout the reply is nil, reported as NotFound.
    auto r = m_redis.command({"BLPOP", key(id, ":ended"), seconds});
    if (isError(r.get()))
        return Status::Unavailable;
    return r->type == REDIS_REPLY_ARRAY ? Status::Ok : Status::NotFound;
}

bool JobStore::ensureGroup()
{
    // Starting at "0" lets the group receive entries added before it existed, and MKSTREAM creates
    // a missing stream. BUSYGROUP means that the group is already there, which counts as success.
    auto r = m_redis.command({"XGROUP", "CREATE", m_settings.stream, m_settings.group, "0", "MKSTREAM"});
    return r && (r->type != REDIS_REPLY_ERROR || str(r.get()).rfind("BUSYGROUP", 0) == 0);
}

namespace {

// The first entry of a stream reply's entry list: [[id, [field, value, ...]], ...].
bool firstEntry(const redisReply *entries, TakenJob *job)
{
    // Malformed elements are skipped. An entry without a job field still returns true with an
    // empty id, so the caller gets the entry id it needs to settle it.
    if (!entries || entries->type != REDIS_REPLY_ARRAY)
        return false;
    for (size_t i = 0; i < entries->elements; ++i) {
        const redisReply *e = entries->element[i];
        if (e->type != REDIS_REPLY_ARRAY || e->elements < 2)
            continue;
        job->entry = str(e->element[0]);
        const redisReply *fields = e->element[1];
        job->id.clear();
        if (fields->type == REDIS_REPLY_ARRAY)
            for (size_t f = 0; f + 1 < fields->elements; f += 2)
                if (str(fields->element[f]) == "job")
                    job->id = str(fields->element[f + 1]);
        return true;
    }
    return false;
}

} // namespace

// Gives one entry to this consumer, or NotFound when none arrived within blockMs. The entry stays
// pending until it is acknowledged, so heartbeat() must come more often than claimIdleMs or
// another worker may claim it.
JobStore::Status JobStore::take(const std::string &consumer, TakenJob *job)
{
    // Jobs of a worker that stopped renewing them (killed, hung) come first.
    auto claimed = m_redis.command({"XAUTOCLAIM", m_settings.stream, m_settings.group, consumer,
                                    std::to_string(m_settings.claimIdleMs), "0-0", "COUNT", "1"});
    if (!claimed)
        return Status::Unavailable;
    // The group is created and NotFound returned, so the caller's next take() can succeed.
    if (claimed->type == REDIS_REPLY_ERROR && str(claimed.get()).rfind("NOGROUP", 0) == 0) {
        ensureGroup();
        return Status::NotFound;
    }
    // Element 0 is the cursor for a further scan, and element 1 holds the claimed entries.
    if (claimed->type == REDIS_REPLY_ARRAY && claimed->elements >= 2 && firstEntry(claimed->element[1], job))
        return Status::Ok;

    // ">" asks for entries not yet delivered to any consumer of the group.
    auto r = m_redis.command({"XREADGROUP", "GROUP", m_settings.group, consumer, "COUNT", "1", "BLOCK",
                              std::to_string(m_settings.blockMs), "STREAMS", m_settings.stream, ">"});
    if (!r)
        return Status::Unavailable;
    if (r->type == REDIS_REPLY_ERROR) {
        ensureGroup();
        return Status::NotFound;
    }
    // [[stream, entries]]
    if (r->type == REDIS_REPLY_ARRAY && r->elements >= 1 && r->element[0]->type == REDIS_REPLY_ARRAY
        && r->element[0]->elements >= 2 && firstEntry(r->element[0]->element[1], job))
        return Status::Ok;
    return Status::NotFound;
}

JobStore::Status JobStore::picture(const std::string &id, std::string *bytes)
{
    auto r = m_redis.command({"GET", key(id, ":picture")});
    if (isError(r.get()))
        return Status::Unavailable;
    // The key is gone after a finish or a cancellation, or once its lifetime has run out.
    if (r->type != REDIS_REPLY_STRING)
        return Status::NotFound;
    *bytes = str(r.get());
    return Status::Ok;
}

// Decides whether a taken job should run. Callers must look at *run and not just the status: a job
// out of attempts returns Ok from fail() with *run still false.
JobStore::Status JobStore::begin(const TakenJob &job, const std::string &consumer, bool *run)
{
    *run = false;
    auto r = m_redis.command({"EVAL", kBeginScript, "1", key(job.id), std::to_string(m_settings.maxAttempts),
                              consumer});
    if (isError(r.get()))
        return Status::Unavailable;
    if (r->integer == 1) {
        *run = true;
        return Status::Ok;
    }
    // The script counts before comparing: with maxAttempts 3, takes one to three run and the
    // fourth ends the job. This stops a picture that keeps killing its worker from circulating
    // endlessly.
    if (r->integer == 2)
        return fail(job, "The table recognition stopped unexpectedly.");
    // Cancelled, finished or expired: only the entry is left to settle.
    m_redis.command({"XACK", m_settings.stream, m_settings.group, job.entry});
    // XACK only clears the pending record; XDEL removes the entry from the stream itself.
    m_redis.command({"XDEL", m_settings.stream, job.entry});
    return Status::Finished;
}

// Call it only after begin() has set *run, since any state other than running is reported as
// cancelled. That includes a job finished by another worker and one whose hash has expired.
JobStore::Status JobStore::heartbeat(const TakenJob &job, const std::string &consumer, bool *cancelled)
{
    *cancelled = false;
    // Claiming the entry for ourselves again resets its idle time.
    auto c = m_redis.command({"XCLAIM", m_settings.stream, m_settings.group, consumer, "0", job.entry, "JUSTID"});
    auto s = m_redis.command({"HGET", key(job.id), "state"});
    if (isError(c.get()) || isError(s.get()))
        return Status::Unavailable;
    *cancelled = str(s.get()) != "running";
    return Status::Ok;
}

// Stores the book, marks the job done, drops the picture and wakes a waiter in one script. The
// entry is settled in either case; Finished means that this book was discarded because the job had
// already ended or expired.
JobStore::Status JobStore::finish(const TakenJob &job, const std::string &book)
{
    auto r = m_redis.command({"EVAL", kFinishScript, "5", key(job.id), m_settings.stream, key(job.id, ":result"),
                              key(job.id, ":picture"), key(job.id, ":ended"), m_settings.group, job.entry, book,
                              std::to_string(m_settings.jobTtlSec)});
    if (isError(r.get()))
        return Status::Unavailable;
    return r->integer == 1 ? Status::Ok : Status::Finished;
}

// Ok means that the script ran, not that the state changed: a job already done or cancelled keeps
// its state, and only its entry is settled. The picture is left to expire by itself.
JobStore::Status JobStore::fail(const TakenJob &job, const std::string &message)
{
    auto r = m_redis.command({"EVAL", kFailScript, "3", key(job.id), m_settings.stream, key(job.id, ":ended"),
                              m_settings.group, job.entry, message, std::to_string(m_settings.jobTtlSec)});
    return isError(r.get()) ? Status::Unavailable : Status::Ok;
}

} // namespace gridlift
