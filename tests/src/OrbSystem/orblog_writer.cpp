// Starts the log on argv[1] at level argv[2] and writes argv[3] at INFO, as one
// run of a program would.
#include "OrbLog.h"

#include <QString>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    OrbLog::initLog(argv[1], std::atoi(argv[2]));
    OrbLog::logInfo(QString::fromUtf8(argv[3]));
    return 0;
}
