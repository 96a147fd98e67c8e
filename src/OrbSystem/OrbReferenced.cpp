/*
 * Counts references under a per-object mutex and deletes the object when unref brings the count to
 * zero or below. A copy starts at zero with its own mutex.
 */
#include "OrbReferenced.h"

#include <QMutex>

OrbReferenced::OrbReferenced()
    : m_mutex(new QMutex)
    , m_count(0)
{
}

OrbReferenced::OrbReferenced(const OrbReferenced &)
    : m_mutex(new QMutex)
    , m_count(0)
{
}

OrbReferenced &OrbReferenced::operator=(const OrbReferenced &)
{
    return *this;
}

OrbReferenced::~OrbReferenced()
{
    delete m_mutex;
}

void OrbReferenced::ref() const
{
    m_mutex->lock();
    ++m_count;
    m_mutex->unlock();
}

void OrbReferenced::unref() const
{
    m_mutex->lock();
    const bool last = --m_count <= 0;
    m_mutex->unlock();
    // Deleted only after unlocking, because the destructor destroys the mutex.
    if (last)
        delete this;
}

void OrbReferenced::unref_nodelete() const
{
    m_mutex->lock();
    --m_count;
    m_mutex->unlock();
}

int OrbReferenced::referenceCount() const
{
    return m_count;
}
