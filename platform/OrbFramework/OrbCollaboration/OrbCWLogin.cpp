/*
 * Keeps the signed-in account in memory under a mutex and mirrors it in the settings store.
 * Signing in and out write the store first and then swap the copy in memory; reload() goes the
 * other way, from store to memory. All three decide under the lock whether the user changed, but
 * emit currentUserChanged after releasing it, because a listener that calls currentUser() takes
 * the same non-recursive mutex.
 */
#include "OrbCWLogin.h"

#include "OrbSettings.h"

#include <QMutex>
#include <QSettings>

class OrbCWLogin::Private
{
public:
    mutable QMutex mutex;
    OrbUser user;
    QString serviceEmail;
};

OrbCWLogin::OrbCWLogin(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    // Starts from the setting; setServiceEmail() later replaces this copy, not the stored value.
    d->serviceEmail = OrbSettings::value(OrbSettings::ServiceEmail).toString();
    reload();
}

OrbCWLogin::~OrbCWLogin()
{
    delete d;
}

OrbUser OrbCWLogin::currentUser() const
{
    QMutexLocker lock(&d->mutex);
    return d->user;
}

bool OrbCWLogin::isLoggedIn() const
{
    return currentUser().isValid();
}

bool OrbCWLogin::signIn(const OrbUser &user)
{
    if (!OrbUser::isValidEmail(user.email()))
        return false;
    const QString name = user.name().isEmpty() ? user.email().section(QLatin1Char('@'), 0, 0) : user.name();
    const OrbUser signedIn(name, user.email());
    {
        auto store = OrbSettings::open();
        store->setValue(OrbSettings::AccountName, signedIn.name());
        store->setValue(OrbSettings::AccountEmail, signedIn.email());
        // Written out now, so that reload() in another instance finds the account.
        store->sync();
    }
    bool changed;
    {
        QMutexLocker lock(&d->mutex);
        // Signing in again with the same name and e-mail stores them but emits nothing.
        changed = d->user != signedIn;
        d->user = signedIn;
    }
    if (changed)
        emit currentUserChanged();
    return true;
}

void OrbCWLogin::signOut()
{
    {
        auto store = OrbSettings::open();
        store->remove(OrbSettings::AccountName);
        store->remove(OrbSettings::AccountEmail);
        store->sync();
    }
    bool changed;
    {
        QMutexLocker lock(&d->mutex);
        changed = d->user.isValid();
        d->user = OrbUser();
    }
    if (changed)
        emit currentUserChanged();
}

void OrbCWLogin::reload()
{
    auto store = OrbSettings::open();
    const QString email = store->value(OrbSettings::AccountEmail).toString();
    // A missing or implausible stored e-mail means nobody is signed in, even if a name is stored.
    const OrbUser stored = OrbUser::isValidEmail(email)
        ? OrbUser(store->value(OrbSettings::AccountName).toString(), email)
        : OrbUser();
    bool changed;
    {
        QMutexLocker lock(&d->mutex);
        changed = d->user != stored;
        d->user = stored;
    }
    if (changed)
        emit currentUserChanged();
}

void OrbCWLogin::setServiceEmail(const QString &email)
{
    QMutexLocker lock(&d->mutex);
    d->serviceEmail = email;
}

QString OrbCWLogin::serviceEmail() const
{
    QMutexLocker lock(&d->mutex);
    return d->serviceEmail;
}
