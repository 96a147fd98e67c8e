#pragma once

#include "OrbSystemExport.h"

class QMutex;

// Intrusive, lock-protected reference count. A new object starts at 0; the
// unref that leaves the count at 0 or below deletes the object. Copies get
// their own lock and a count of 0; assignment leaves both untouched.
class ORBSYSTEM_EXPORT OrbReferenced
{
public:
    OrbReferenced();
    OrbReferenced(const OrbReferenced &other);
    OrbReferenced &operator=(const OrbReferenced &other);

    void ref() const;
    // Deletes this object (after releasing the lock) when the count drops to 0 or below.
    void unref() const;
    // Hands a reference back without ever deleting the object.
    void unref_nodelete() const;
    // Read without the lock: may be about to change.
    int referenceCount() const;

protected:
    virtual ~OrbReferenced();

private:
    QMutex *m_mutex;
    mutable int m_count;
};
