/*
 * Keeps the session's shared state behind static functions, so callers need no delegate instance.
 * The attendance and the two switches live in memory under one mutex; the register and the
 * salesman are written through to the settings and served from a cache. Login paths meet in
 * makeCurrent, which stores the attendance, updates Globals, calls the installed delegate and then
 * posts the notification.
 */
#include "app/GlobalsDelegateObject.h"

#include "core/GlobalMethods.h"

#include "core/Globals.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "records/Attendance.h"

#include <QMutex>

namespace {

// The mutex guards the other three members; every access in this code takes it first. None of them
// is written to the settings here, so a new process starts with these defaults.
struct SessionState {
    QMutex mutex;
    std::shared_ptr<Attendance> currentAttendance;
    bool pinSecurityActive = false;
    bool allowsMultiUserLogin = true;
};

SessionState& state()
{
    static SessionState s;
    return s;
}

// A settings value read once per settings file: the working code is asked for on every new record,
// and the file changes only through the setters below (or a new data folder).
class CachedSetting {
public:
    explicit CachedSetting(const QString& key)
        : m_key(key)
    {
    }

    // The path of the settings file serves as the cache's key: while it stays the same the stored
    // value is returned, and a different path, as after a change of data folder, causes one new
    // read. An edit made to the same file by other means is not noticed once the value is cached.
    QString value()
    {
        const QString file = SettingsBundle::settingsFile();
        QMutexLocker lock(&m_mutex);
        if (file != m_file) {
            m_value = SettingsBundle::readFromSettingsValueForKey(m_key).toString();
            m_file = file;
        }
        return m_value;
    }

    // Writes the settings and the cache under one lock, so a reader on another thread gets the old
    // value or the new one, not a mix. Setting the file as well spares the next value() a read.
    void apply(const QString& value)
    {
        const QString file = SettingsBundle::settingsFile();
        QMutexLocker lock(&m_mutex);
        SettingsBundle::writeToSettingsValueForKey(value.isEmpty() ? QVariant() : QVariant(value), m_key);
        m_value = value;
        m_file = file;
    }

private:
    QMutex m_mutex;
    QString m_key;
    QString m_file;
    QString m_value;
};

CachedSetting& cashRegisterSetting()
{
    static CachedSetting s(GlobalsDelegateObject::CashRegisterCodeKey);
    return s;
}

CachedSetting& lastSalesmanSetting()
{
    static CachedSetting s(GlobalsDelegateObject::LastSalesmanCodeKey);
    return s;
}

// Two objects loaded separately for the same record count as the same attendance, and so do two
// null pointers; one null pointer alone does not match.
bool sameAttendance(const std::shared_ptr<Attendance>& a, const std::shared_ptr<Attendance>& b)
{
    return a == b || (a && b && a->isEqualToRecord(*b));
}

} // namespace

GlobalsDelegateObject::GlobalsDelegateObject(QObject* parent)
    : QObject(parent)
{
}

// The check matters when another delegate was installed meanwhile: the old one's end must not
// uninstall its successor.
GlobalsDelegateObject::~GlobalsDelegateObject()
{
    Globals& g = Globals::sharedSingletonInstance();
    if (g.globalsDelegate() == this)
        g.setGlobalsDelegate(nullptr);
}

void GlobalsDelegateObject::didApplyAttendanceForFirstLogin(std::shared_ptr<Attendance>, bool)
{
}

bool GlobalsDelegateObject::mayApplyLoginAttendance(const std::shared_ptr<Attendance>&, bool, Error*)
{
    return true;
}

// The delegate is prepared before Globals hands it out, so no hook reaches it through there before
// postInit has run. A null pointer leaves no delegate installed.
void GlobalsDelegateObject::installGlobalsDelegate(GlobalsDelegateObject* delegate)
{
    if (delegate)
        delegate->postInit();
    Globals::sharedSingletonInstance().setGlobalsDelegate(delegate);
}

// The pointer is copied under the lock, so the caller's attendance stays alive even if another
// login replaces it.
std::shared_ptr<Attendance> GlobalsDelegateObject::currentAttendance()
{
    QMutexLocker lock(&state().mutex);
    return state().currentAttendance;
}

void GlobalsDelegateObject::makeCurrent(std::shared_ptr<Attendance> attendance, bool tellDelegate, bool firstLogin)
{
    {
        // The lock covers only the store. The mutex is not recursive, so a hook or a listener
        // calling currentAttendance() would deadlock if it were still held below.
        QMutexLocker lock(&state().mutex);
        state().currentAttendance = attendance;
    }
    if (attendance) {
        Globals& g = Globals::sharedSingletonInstance();
        // An attendance without a user or a store leaves the value Globals already has; so does a
        // null attendance, which only skips to the notification.
        if (!attendance->iuser().isEmpty())
            g.setIuserCode(attendance->iuser());
        if (!attendance->store().isEmpty())
            g.setStoreCode(attendance->store());
        // The hook runs before the notification: listeners read what the delegate derives from it.
        if (tellDelegate) {
            if (GlobalsDelegateObject* d = g.globalsDelegate())
                d->didApplyAttendanceForFirstLogin(attendance, firstLogin);
        }
    }
    NotificationCenter::defaultCenter().postNotificationName(UpdateCurrentUserNotif);
}

void GlobalsDelegateObject::applyCurrentAttendance(std::shared_ptr<Attendance> attendance)
{
    makeCurrent(std::move(attendance), true, false);
}

void GlobalsDelegateObject::applyLoginAttendance(std::shared_ptr<Attendance> attendance, bool firstLogin)
{
    makeCurrent(std::move(attendance), true, firstLogin);
}

void GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(const std::shared_ptr<Attendance>& attendance,
                                                               bool refresh)
{
    {
        QMutexLocker lock(&state().mutex);
        if (!state().currentAttendance)
            return;
        // An attendance that is no longer current, say of a user logged out after another logged
        // in, changes nothing and posts nothing, whatever refresh says.
        if (attendance && !sameAttendance(attendance, state().currentAttendance))
            return;
        state().currentAttendance.reset();
    }
    if (refresh)
        NotificationCenter::defaultCenter().postNotificationName(UpdateCurrentUserNotif);
}

bool GlobalsDelegateObject::isPinSecurityActive()
{
    QMutexLocker lock(&state().mutex);
    return state().pinSecurityActive;
}

void GlobalsDelegateObject::setPinSecurityActive(bool active)
{
    QMutexLocker lock(&state().mutex);
    state().pinSecurityActive = active;
}

bool GlobalsDelegateObject::allowsMultiUserLogin()
{
    QMutexLocker lock(&state().mutex);
    return state().allowsMultiUserLogin;
}

void GlobalsDelegateObject::setAllowsMultiUserLogin(bool allows)
{
    QMutexLocker lock(&state().mutex);
    state().allowsMultiUserLogin = allows;
}

QString GlobalsDelegateObject::cashRegisterCode()
{
    return cashRegisterSetting().value();
}

void GlobalsDelegateObject::applyCashRegisterCode(const QString& code)
{
    cashRegisterSetting().apply(code);
}

QString GlobalsDelegateObject::lastSalemanCode()
{
    return lastSalesmanSetting().value();
}

void GlobalsDelegateObject::applyLastSalesmanCode(const QString& code)
{
    lastSalesmanSetting().apply(code);
}

QDateTime GlobalsDelegateObject::activeStartDate()
{
    if (GlobalsDelegateObject* d = Globals::sharedSingletonInstance().globalsDelegate()) {
        const QDateTime date = d->activeDate();
        if (date.isValid())
            return date;
    }
    return GlobalMethods::now();
}
