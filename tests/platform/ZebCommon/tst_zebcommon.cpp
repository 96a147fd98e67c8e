/*
 * Exercises path, string and singleton helpers through their return values. The path case works on
 * a process-wide environment variable and unsets it before and after, while the singleton case
 * tracks live objects in a global counter that the constructor and destructor change.
 */
#include "IOrbSingleton.h"
#include "OrbCommon.h"
#include "ZebCommon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

TEST(ZebCommon, ExePathEndsInSeparatorAndHonoursOverride)
{
    qunsetenv("GRIDLIFT_PROGRAM_DIR");
    EXPECT_TRUE(exePath().endsWith(QDir::separator()));
    QTemporaryDir dir;
    // The override has no trailing separator, so the expected value shows that exePath adds one.
    // The earlier call ran without the variable, so a result cached from it would fail here.
    qputenv("GRIDLIFT_PROGRAM_DIR", dir.path().toUtf8());
    EXPECT_EQ(exePath(), QDir::toNativeSeparators(dir.path()) + QDir::separator());
    qunsetenv("GRIDLIFT_PROGRAM_DIR");
}

TEST(ZebCommon, FileExistsOnlyForFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    EXPECT_FALSE(fileExists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(QString()));
}

TEST(ZebCommon, SameStrAndSplit)
{
    EXPECT_TRUE(sameStr("File", " file "));
    EXPECT_FALSE(sameStr("File", "Files"));
    EXPECT_EQ(split("workspace|PDF", "|"), QStringList({"workspace", "PDF"}));
    // Empty parts are dropped: keeping them would give five entries here, three of them empty.
    EXPECT_EQ(split("|a||b|", "|"), QStringList({"a", "b"}));
    EXPECT_TRUE(split(QString(), "|").isEmpty());
}

TEST(OrbCommon, SlashAddsOneSeparator)
{
    const QString sep = QDir::separator();
    EXPECT_EQ(slash("/tmp/out"), QDir::toNativeSeparators("/tmp/out") + sep);
    EXPECT_EQ(slash("/tmp/out/"), QDir::toNativeSeparators("/tmp/out/"));
    EXPECT_EQ(slash(QString()), QString());
}

namespace {
std::atomic<int> constructed{0};
class Counted : public IOrbSingleton<Counted>
{
    // The constructor and destructor are protected, so the base needs friendship to create and
    // delete the instance.
    friend class IOrbSingleton<Counted>;
protected:
    Counted() { ++constructed; }
    ~Counted() override { --constructed; }
};
} // namespace

TEST(IOrbSingleton, OneInstanceUnderConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and nothing reallocates.
    std::vector<Counted *> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = IOrbSingleton<Counted>::getInstance(); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(constructed.load(), 1);
    for (Counted *p : seen)
        EXPECT_EQ(p, seen.front());
    IOrbSingleton<Counted>::delInstance();
    EXPECT_EQ(constructed.load(), 0);
    IOrbSingleton<Counted>::delInstance(); // a second delete is harmless
    EXPECT_NE(IOrbSingleton<Counted>::getInstance(), nullptr);
}
