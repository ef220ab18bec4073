/*
 * Holds the retail state of the session: the register opening, the cashier's attendance, the
 * active salesman attendances and the selected one. Static functions reach the instance through
 * Globals and answer null, an empty list or nothing when the delegate is of another type. At a
 * first login mayApplyLoginAttendance reads the opening, then didApplyAttendanceForFirstLogin
 * takes it over and settles the cashier. The list owns the salesman records, while the selection
 * and the cashier's link are weak pointers that can end when a record leaves it.
 */
#include "retail/shared/GlobalsRetail.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Customer.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/RecordCopy.h"
#include "sync/SynchroMethods.h"

#include <QtDebug>

namespace {

// The stored form of the last active date. lastActiveDate reads it back through dateFromDbText, so
// the two have to agree.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

bool sameRecord(const std::shared_ptr<PersistentRecord>& a, const std::shared_ptr<PersistentRecord>& b)
{
    // Two nulls do not count as the same record, which selectSalesmanAttendance has to allow for.
    // Separate objects can be equal, as a refresh brings new objects for rows already held.
    return a && b && (a == b || a->isEqualToRecord(*b));
}

bool isUnfinished(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    return attendance && !attendance->finish().isValid();
}

QVariant recordVariant(const std::shared_ptr<PersistentRecord>& record)
{
    // A null record becomes an invalid variant, so observers can tell "none" by isValid() instead
    // of unpacking a null pointer.
    return record ? QVariant::fromValue(record) : QVariant();
}

RecordList recordList(const AttendanceSalesmanList& list)
{
    RecordList out;
    for (const auto& a : list)
        out.append(a);
    return out;
}

} // namespace

GlobalsRetail::GlobalsRetail(QObject* parent)
    : GlobalsDelegateObject(parent)
{
}

GlobalsRetail::~GlobalsRetail()
{
    // The handlers set up by registerSynchroNotifications capture `this`, so they must not outlive
    // the object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

GlobalsRetail* GlobalsRetail::sharedGlobalsRetail()
{
    return qobject_cast<GlobalsRetail*>(Globals::sharedSingletonInstance().globalsDelegate());
}

// ---- class operations

QDateTime GlobalsRetail::lastActiveDate()
{
    const QVariant v = SettingsBundle::readFromSettingsValueForKey(LastActiveDateKey);
    // The setting may come back as a date or as the text applyLastActiveDate wrote.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString text = v.toString();
    return text.isEmpty() ? QDateTime() : DateTimeMethods::dateFromDbText(text);
}

void GlobalsRetail::applyLastActiveDate(const QDateTime& date)
{
    SettingsBundle::writeToSettingsValueForKey(date.isValid() ? QVariant(date.toString(kDateFormat)) : QVariant(),
                                               LastActiveDateKey);
    postNotificationNamed(UpdateLastActiveDateNotif, date.isValid() ? QVariant(date) : QVariant());
}

std::shared_ptr<PosTranMaster> GlobalsRetail::activePosTranMaster()
{
    const GlobalsRetail* g = sharedGlobalsRetail();
    return g ? g->getActivePosTranMaster() : nullptr;
}

void GlobalsRetail::applyPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    if (GlobalsRetail* g = sharedGlobalsRetail())
        g->holdPosTranMaster(posTranMaster);
}

bool GlobalsRetail::hasValidPosTranMaster()
{
    const auto cashier = activeCashierAttendance();
    const auto current = currentAttendance();
    // An opening alone is not enough: while someone else is logged in over a cashier's open
    // register, this is false.
    return activePosTranMaster() && cashier && current && cashier->iuser() == current->iuser();
}

std::shared_ptr<Attendance> GlobalsRetail::activeCashierAttendance()
{
    const GlobalsRetail* g = sharedGlobalsRetail();
    return g ? g->getActiveCashierAttendance() : nullptr;
}

AttendanceSalesmanList& GlobalsRetail::activeSalesmanAttendancesArray()
{
    if (GlobalsRetail* g = sharedGlobalsRetail()) {
        // An unset optional means the list was never loaded; an empty list means it was loaded and
        // nobody is active. The caller gets the live list, and changes made directly to it bypass
        // the upkeep of the selection and the cashier's link.
        if (!g->m_activeSalesmanAttendances)
            g->refreshActiveSalesmanAttendancesAndSelectNewAttendance(false);
        return g->activeList();
    }
    static AttendanceSalesmanList none;
    // Emptied on each call, since an earlier caller may have added to it through the reference.
    none.clear();
    return none;
}

void GlobalsRetail::removeActiveSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    GlobalsRetail* g = sharedGlobalsRetail();
    if (!g || !attendance || !g->m_activeSalesmanAttendances)
        return;
    // Membership is checked first because the removal clears the selection by user: an attendance
    // not in the list would otherwise still clear that of its user.
    for (const auto& a : *g->m_activeSalesmanAttendances) {
        if (sameRecord(a, attendance)) {
            g->removeActiveSalesmanAttendances({attendance});
            return;
        }
    }
}

void GlobalsRetail::applySalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    if (GlobalsRetail* g = sharedGlobalsRetail())
        g->selectSalesmanAttendance(attendance);
}

std::shared_ptr<AttendanceSalesman> GlobalsRetail::selectedSalesmanAttendance()
{
    GlobalsRetail* g = sharedGlobalsRetail();
    return g ? g->getSelectedAttendanceSalesman() : nullptr;
}

std::shared_ptr<AttendanceSalesman> GlobalsRetail::cashierSalesmanAttendance()
{
    const GlobalsRetail* g = sharedGlobalsRetail();
    if (!g)
        return nullptr;
    const auto held = g->m_cashierSalesmanAttendace.lock();
    return isUnfinished(held) ? held : nullptr;
}

// ---- hooks

void GlobalsRetail::postInit()
{
    GlobalsDelegateObject::postInit();
    setAllowsMultiUserLogin(false);
}

void GlobalsRetail::didApplyAttendanceForFirstLogin(std::shared_ptr<Attendance> attendance, bool firstLogin)
{
    if (!firstLogin) {
        // After the first login the opening and the list stay as they are. Only an opened
        // attendance replaces the cashier's, and its salesman attendance is then looked up again.
        if (attendance && attendance->isOpened()) {
            m_cashierAttendance = attendance;
            refreshCashierSalesmanAttendace();
        }
        return;
    }

    // Loaded before the cashier is settled, because refreshCashierSalesmanAttendace searches this
    // list.
    refreshActiveSalesmanAttendancesAndSelectNewAttendance(false);
    registerSynchroNotifications();
    SynchroMethods::enableSyncNotificationModule(SYNC_LOG_OTHER);

    std::shared_ptr<PosTranMaster> opening;
    // A held null differs from nothing held: it says the register was read and has no opening, so
    // no second read is made. The reset lets the value serve one login only.
    if (m_loginOpening) {
        opening = *m_loginOpening;
        m_loginOpening.reset();
    } else {
        const auto read = PosTranMaster::fetchOpenedStorePosTranMaster();
        // Unread, the register is not taken for closed: the state stays as it was (the login screen
        // refuses before this; a login made another way has nothing to hold).
        if (read.failed()) {
            qWarning().noquote() << "the open register not read at the login:" << read.error().detail();
            return;
        }
        opening = read.value();
    }
    const QString appliedUser = attendance ? attendance->iuser() : QString();
    const QString userFilter = opening ? opening->iuser() : QString();
    const QString store = opening ? opening->store() : (attendance ? attendance->store() : QString());
    // With an opening, the search is limited to its cashier and store; without one, the user
    // filter is empty and the store is the login's.
    const auto candidates = Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, userFilter,
                                                                               store);

    std::shared_ptr<Attendance> choice;
    if (candidates.size() < 2) {
        choice = candidates.isEmpty() ? nullptr : candidates.first();
    } else {
        // Without an opening, if A and B both have candidates and B logs in, B's is taken. If
        // nobody matches the wanted user, the first candidate is.
        const QString wanted = opening ? userFilter : appliedUser;
        for (const auto& c : candidates) {
            if (c->iuser() == wanted) {
                choice = c;
                break;
            }
        }
        if (!choice)
            choice = candidates.first();
    }

    // For the user who logged in, the attendance already applied is preferred to the candidate
    // read, so session and cashier share one object. When it has no valid start, the candidate is
    // applied as the current attendance instead.
    if (choice && attendance && choice->iuser() == appliedUser && attendance->start().isValid())
        choice = attendance;
    else if (choice && choice->iuser() == appliedUser)
        applyCurrentAttendance(choice);
    // Another user's shift, or none, never replaces the login: whoever logged in keeps working as
    // themselves, and an open register of another cashier stays theirs (the badge says "not opened").

    if (!opening || (choice && opening->iuser() == choice->iuser())) {
        // Reached when there is no opening or when its cashier is the one chosen; otherwise the
        // held cashier and opening stay untouched. Without an opening, holdPosTranMaster below
        // clears any earlier one.
        m_cashierAttendance = choice;
        if (choice)
            refreshCashierSalesmanAttendace();
        holdPosTranMaster(opening);
    }
}

bool GlobalsRetail::mayApplyLoginAttendance(const std::shared_ptr<Attendance>& attendance, bool firstLogin,
                                            Error* error)
{
    // Dropped before anything else, so a login that was refused or given up leaves no opening
    // behind for the next one.
    m_loginOpening.reset();
    if (!firstLogin)
        return true;
    // The login's store, which the session takes only once the login is applied.
    const auto read = PosTranMaster::fetchOpenedStorePosTranMaster(attendance ? attendance->store() : QString());
    if (read.failed()) {
        setError(error, read.failureAs(QStringLiteral("alertMessageOpenRegisterUnread")));
        return false;
    }
    m_loginOpening = read.value();
    return true;
}

QDateTime GlobalsRetail::activeDate() const
{
    const QDateTime date = lastActiveDate();
    return date.isValid() ? date : GlobalMethods::now();
}

// ---- instance operations

AttendanceSalesmanList& GlobalsRetail::activeList()
{
    if (!m_activeSalesmanAttendances)
        m_activeSalesmanAttendances.emplace();
    return *m_activeSalesmanAttendances;
}

void GlobalsRetail::holdPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    // The session keeps its own copy, so later changes to the caller's object do not reach it. It
    // is set before the notification, so observers asking for the opening already get the new one.
    m_posTranMaster = posTranMaster ? posTranMaster->copy() : nullptr;
    postNotificationNamed(UpdatePosTranMasterNotif, recordVariant(m_posTranMaster));
    Customer::uncacheClassModelDictionary();
}

void GlobalsRetail::selectSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    const auto held = m_salesmanAttendance.lock();
    bool changed = !sameRecord(held, attendance);
    if (isUnfinished(attendance)) {
        // Stored even when the record equals the one held, so the pointer follows the newer
        // object. It is weak: something else, normally the list, must keep the attendance alive.
        m_salesmanAttendance = attendance;
    } else {
        m_salesmanAttendance.reset();
        // A null or finished attendance clears the selection. sameRecord is false for two nulls,
        // so without this line clearing an empty selection would be announced as a change.
        changed = held != nullptr;
    }
    if (changed)
        postNotificationNamed(UpdateAttendanceSalesmanNotif, recordVariant(m_salesmanAttendance.lock()));
}

void GlobalsRetail::refreshActiveSalesmanAttendancesAndSelectNewAttendance(bool selectNewAttendance)
{
    // The list and both weak pointers are reset together, as the rows read are new objects. The
    // cashier's link is restored while adding; the selection is not, unless asked for, and its
    // loss is not announced here.
    activeList().clear();
    m_cashierSalesmanAttendace.reset();
    m_salesmanAttendance.reset();
    const auto rows = AttendanceSalesman::fetchActiveAttendanceSalesman();
    if (rows.isEmpty())
        return;
    addActiveSalesmanAttendances(rows);
    if (selectNewAttendance)
        selectSalesmanAttendance(rows.first());
}

void GlobalsRetail::addActiveSalesmanAttendances(const AttendanceSalesmanList& attendances)
{
    if (attendances.isEmpty())
        return;
    AttendanceSalesmanList& list = activeList();
    // Records already listed are taken out and appended again, so the newer object replaces the
    // older one.
    list.removeIf([&](const std::shared_ptr<AttendanceSalesman>& a) {
        return std::any_of(attendances.begin(), attendances.end(), [&](const auto& g) { return sameRecord(a, g); });
    });
    for (const auto& a : attendances) {
        // Skips nulls, and duplicates within `attendances` itself.
        if (a && std::none_of(list.begin(), list.end(), [&](const auto& l) { return sameRecord(l, a); }))
            list.append(a);
    }
    if (!m_cashierAttendance || !m_cashierAttendance->isOpened())
        return;
    const QString cashierUser = m_cashierAttendance->iuser();
    // The cashier's link needs a new search only when one of the added attendances belongs to the
    // cashier.
    if (std::any_of(attendances.begin(), attendances.end(), [&](const auto& a) { return a && a->iuser() == cashierUser; }))
        refreshCashierSalesmanAttendace();
}

void GlobalsRetail::removeActiveSalesmanAttendances(const AttendanceSalesmanList& attendances)
{
    if (attendances.isEmpty())
        return;
    // Held strongly while the list lets go of them, so that a removed selection is still seen (and
    // announced) as one being cleared.
    const auto selected = m_salesmanAttendance.lock();
    const auto cashiers = m_cashierSalesmanAttendace.lock();
    QStringList users;
    for (const auto& a : attendances) {
        if (a)
            users << a->iuser();
    }
    activeList().removeIf([&](const std::shared_ptr<AttendanceSalesman>& a) {
        return std::any_of(attendances.begin(), attendances.end(), [&](const auto& g) { return sameRecord(a, g); });
    });
    // Matched by user and not by record, so removing one attendance of a user also clears a
    // selection that points to another of theirs.
    if (selected && users.contains(selected->iuser()))
        selectSalesmanAttendance(nullptr);
    if (cashiers && users.contains(cashiers->iuser()))
        m_cashierSalesmanAttendace.reset();
}

void GlobalsRetail::refreshCashierSalesmanAttendace()
{
    const auto cashiers = m_cashierSalesmanAttendace.lock();
    // A selection that was the cashier's own attendance goes along with the old link;
    // getSelectedAttendanceSalesman then falls back to the new one.
    if (sameRecord(cashiers, m_salesmanAttendance.lock()))
        m_salesmanAttendance.reset();
    m_cashierSalesmanAttendace.reset();
    if (!m_cashierAttendance || !m_cashierAttendance->isOpened())
        return;
    for (const auto& a : activeList()) {
        if (a->iuser() == m_cashierAttendance->iuser()) {
            // Points at the list's own object, the first one of that user, and ends when the list
            // drops it unless someone else holds it.
            m_cashierSalesmanAttendace = a;
            break;
        }
    }
}

std::shared_ptr<PosTranMaster> GlobalsRetail::getActivePosTranMaster() const
{
    // An opening closed since it was stored reads as none, although the object is still held.
    return m_posTranMaster && m_posTranMaster->isOpened() ? m_posTranMaster : nullptr;
}

std::shared_ptr<Attendance> GlobalsRetail::getActiveCashierAttendance() const
{
    return m_cashierAttendance && m_cashierAttendance->isOpened() ? m_cashierAttendance : nullptr;
}

std::shared_ptr<AttendanceSalesman> GlobalsRetail::getSelectedAttendanceSalesman()
{
    std::shared_ptr<AttendanceSalesman> result;
    const auto selected = m_salesmanAttendance.lock();
    const auto cashiers = m_cashierSalesmanAttendace.lock();
    const QString last = lastSalemanCode();
    // The order of preference is the running selection, the cashier's own attendance, the list
    // entry of the last salesman used, then the first entry. With A and B listed and B used last,
    // B is returned if neither pointer has a running attendance.
    if (isUnfinished(selected)) {
        result = selected;
    } else if (isUnfinished(cashiers)) {
        result = cashiers;
    } else if (m_activeSalesmanAttendances && !m_activeSalesmanAttendances->isEmpty()) {
        for (const auto& a : *m_activeSalesmanAttendances) {
            if (a->iuser() == last) {
                result = a;
                break;
            }
        }
        if (!result)
            result = m_activeSalesmanAttendances->first();
    }
    const QString user = result ? result->iuser() : QString();
    // Reading also writes: the user found is remembered, so a later choice from the list lands on
    // the same one. With no result the remembered code becomes empty.
    if (user != last)
        applyLastSalesmanCode(user);
    return result;
}

void GlobalsRetail::registerSynchroNotifications()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removed before being added again, so that another first login does not leave two handlers
    // answering each notification.
    center.removeObserver(this, SYNC_POST_NOTIF);
    center.removeObserver(this, SYNC_COMPLETED_INITIALIZATION_NOTIF);
    auto handler = [this](const Notification& n) { synchroNotificationCenter(n); };
    SynchroMethods::registerSyncNotificationsToWithSelector(this, handler);
    // The host delivers the end of the initial packet here too.
    center.addObserver(this, SYNC_COMPLETED_INITIALIZATION_NOTIF, handler);
}

void GlobalsRetail::synchroNotificationCenter(const Notification& notification)
{
    if (SynchroMethods::shouldRefreshSyncNotificationModuleForTableWithNotification(
            SYNC_LOG_OTHER, QStringLiteral("attendance_salesman"), notification)) {
        // Refreshed before the notification goes out, since that carries the new list.
        refreshActiveSalesmanAttendancesAndSelectNewAttendance(false);
        postNotificationNamed(UpdateActiveSalesmanAttendancesArrayNotif, QVariant::fromValue(recordList(activeList())));
    }
    if (notification.name == SYNC_COMPLETED_INITIALIZATION_NOTIF) {
        // The initial data may have changed the user and store: the host applies the attendance afresh.
        const auto current = currentAttendance();
        // Copied before the removal, so there is still an attendance to apply once the current one
        // has been taken away.
        const auto copy = current ? copyOfRecord(*current) : nullptr;
        removeAttendanceAndRefreshCurrent(current, true);
        applyCurrentAttendance(copy);
    }
}
