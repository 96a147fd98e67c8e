// Stand-in for the QA update client: records its arguments, optionally waits
// QA_FAKE_CLIENT_SLEEP_MS milliseconds, records its exit and ends.
#include "FakeRecord.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += (i > 1 ? "|" : "") + std::string(argv[i]);
    const std::string pid = std::to_string(::getpid());
    fakeRecord("client-start\t" + pid + "\t" + arguments);
    if (const char *sleep = std::getenv("QA_FAKE_CLIENT_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    fakeRecord("client-exit\t" + pid);
    return 0;
}
