/*
 * Checks the MD5 helper against known digests and the reference counting that OrbReferenced gives
 * its subclasses. The counting tests use a small subclass that adds one to an integer of the test
 * when it is destroyed, so a deletion can be seen without touching the freed object. Together they
 * show that the count starts at zero, belongs to the single object and is not copied, and that
 * unref deletes where unref_nodelete only counts.
 */
#include "OrbReferenced.h"
#include "OrbSystem.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

namespace {

// Counts its own destruction so tests can tell whether unref deleted it.
class Probe : public OrbReferenced
{
public:
    // The integer belongs to the test and must outlive the object, since the destructor writes to
    // it.
    explicit Probe(int *deleted)
        : m_deleted(deleted)
    {
    }
    // The pointer is copied too, so deleting a copy counts in the same integer as deleting the
    // source.
    Probe(const Probe &other) = default;
    Probe &operator=(const Probe &other) = default;

protected:
    // Being protected, it keeps tests from deleting a Probe directly or placing one on the stack;
    // deletion has to go through unref.
    ~Probe() override { ++*m_deleted; }

private:
    int *m_deleted;
};

struct Md5Case {
    const char *text; // UTF-8
    const char *digest;
};

class Md5Test : public ::testing::TestWithParam<Md5Case>
{
};

} // namespace

TEST_P(Md5Test, HashesUtf8BytesAsLowerCaseHex)
{
    const Md5Case c = GetParam();
    // The left side is a std::string, so the texts are compared and not the pointers.
    EXPECT_EQ(OrbSystem::md5(QString::fromUtf8(c.text)).toStdString(), c.digest);
}

INSTANTIATE_TEST_SUITE_P(
    KnownVectors, Md5Test,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Case{"The quick brown fox jumps over the lazy dog",
                              "9e107d9d372bb6826bd81d3542a419d6"},
                      Md5Case{"中文表格", "de78066a670d3c80aa784909bade2df9"},
                      Md5Case{"Tiếng Việt", "ad35b2da797ec3aa7781782676b0fc8a"}));

TEST(Md5Test, NonAsciiDiffersFromLatin1Hash)
{
    // "é" as UTF-8 (c3 a9), not as its one Latin-1 byte.
    EXPECT_EQ(OrbSystem::md5(QString(QChar(0xe9))), QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
    EXPECT_NE(OrbSystem::md5(QString(QChar(0xe9))), QStringLiteral("3406877694691ddd1dfb0aca54681407"));
}

TEST(OrbReferencedTest, FreshObjectStartsAtZeroAndSingleUnrefDeletes)
{
    int deleted = 0;
    Probe *probe = new Probe(&deleted);
    EXPECT_EQ(probe->referenceCount(), 0);
    // The count goes from 0 to -1 here, so an object that was never referenced is deleted as well.
    probe->unref();
    EXPECT_EQ(deleted, 1);
}

TEST(OrbReferencedTest, LastUnrefDeletesEarlierOnesDoNot)
{
    int deleted = 0;
    Probe *probe = new Probe(&deleted);
    probe->ref();
    probe->ref();
    probe->unref();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(probe->referenceCount(), 1);
    probe->unref();
    EXPECT_EQ(deleted, 1);
}

TEST(OrbReferencedTest, UnrefNoDeleteNeverDeletes)
{
    int deleted = 0;
    Probe *probe = new Probe(&deleted);
    probe->unref_nodelete();
    EXPECT_EQ(deleted, 0);
    // The count may drop below zero; the two ref calls that follow bring it from -1 to 1.
    EXPECT_EQ(probe->referenceCount(), -1);
    probe->ref();
    probe->ref();
    probe->unref(); // 1 -> 0: deletes
    EXPECT_EQ(deleted, 1);
}

TEST(OrbReferencedTest, CopyStartsAtZeroAndAssignmentKeepsTargetCount)
{
    int deleted = 0;
    Probe *source = new Probe(&deleted);
    for (int i = 0; i < 3; ++i)
        source->ref();

    Probe *copy = new Probe(*source);
    // The source stands at 3, but nobody holds a reference to the new copy yet.
    EXPECT_EQ(copy->referenceCount(), 0);

    Probe *target = new Probe(&deleted);
    target->ref();
    *target = *source;
    // Assignment takes over the contents only: the target keeps its own one reference and does not
    // get the source's 3.
    EXPECT_EQ(target->referenceCount(), 1);
    EXPECT_EQ(source->referenceCount(), 3);

    // Each object has its own count: releasing the copy leaves the source alive.
    copy->unref();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(source->referenceCount(), 3);
    target->unref();
    for (int i = 0; i < 3; ++i)
        source->unref();
    EXPECT_EQ(deleted, 3);
}

TEST(OrbReferencedTest, ConcurrentRefsAreNotLost)
{
    int deleted = 0;
    Probe *probe = new Probe(&deleted);
    probe->ref(); // keeps the object alive while the threads run
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([probe] {
            for (int i = 0; i < 20000; ++i)
                probe->ref();
            // The variant without deletion is used so that no thread can destroy the object under
            // the others.
            for (int i = 0; i < 10000; ++i)
                probe->unref_nodelete();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Each thread adds 20000 and takes away 10000, so four threads and the first reference give
    // 40001.
    EXPECT_EQ(probe->referenceCount(), 1 + 4 * 10000);
    EXPECT_EQ(deleted, 0);
    // Brings the count back to 1, so that the unref after the loop is the one that deletes.
    for (int i = 0; i < 4 * 10000; ++i)
        probe->unref_nodelete();
    probe->unref();
    EXPECT_EQ(deleted, 1);
}

TEST(OrbReferencedTest, OrbSystemIsReferenceCounted)
{
    OrbSystem *system = new OrbSystem;
    system->ref();
    // This copy lives on the stack and is destroyed at the end of the scope, so unref must not be
    // called on it.
    OrbSystem copy(*system);
    EXPECT_EQ(copy.referenceCount(), 0);
    system->unref(); // deleted through the public virtual destructor
}
