#pragma once

#include <QMutex>

#include <cstdlib>

// The instance pointer must be one symbol for the whole process, also where
// a library is built with hidden symbols; otherwise every library would make
// its own instance.
#if defined(__GNUC__)
#define ORB_SINGLETON_VISIBLE __attribute__((visibility("default")))
#else
#define ORB_SINGLETON_VISIBLE
#endif

// One process-wide instance of T, created on first use. T befriends
// IOrbSingleton<T> and keeps its constructor and destructor protected.
// Creation is double-checked under m_cMutex; delInstance runs at process exit.
template <typename T>
class ORB_SINGLETON_VISIBLE IOrbSingleton
{
public:
    static T *getInstance()
    {
        if (m_pInstance)
            return m_pInstance;
        m_cMutex.lock();
        if (!m_pInstance) {
            m_pInstance = new T;
            std::atexit(&IOrbSingleton<T>::delInstance);
        }
        m_cMutex.unlock();
        return m_pInstance;
    }

    static void delInstance()
    {
        if (m_pInstance) {
            m_cMutex.lock();
            delete m_pInstance;
            m_pInstance = nullptr;
            m_cMutex.unlock();
        }
    }

protected:
    IOrbSingleton() = default;
    virtual ~IOrbSingleton() = default;

private:
    static T *m_pInstance;
    static QMutex m_cMutex;
};

template <typename T>
T *IOrbSingleton<T>::m_pInstance = nullptr;

template <typename T>
QMutex IOrbSingleton<T>::m_cMutex;
