/*
 * Holds the approvals in a map in memory and mirrors the whole map to a file of two slots. Calls
 * that read or change the approvals take one mutex and then open the journal if needed, so the
 * first of them reads the disk. A change goes into the map first; then the full list is
 * serialised, written to the slot that does not hold the newest list, and synced. Only after the
 * sync does the generation move on. Once a write has failed, the map goes on answering while the
 * file is left alone.
 */
#include "retail/checkout/CardAnswerJournal.h"

#include "core/JournalFile.h"
#include "core/DataFolder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QVariantMap>
#include <QtDebug>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A slot: magic, generation, payload length, the payload's digest, the payload. The newest whole slot is
// the list; the next list goes into the other one.
constexpr quint32 CardJournalMagic = 0x54434a31; // "TCJ1"
constexpr int CardJournalDigestBytes = 16;
// 4 + 8 + 4 + 16 = 32 bytes: magic at 0, generation at 4, length at 12, digest at 16, payload from
// 32. A slot of 32768 bytes therefore takes a payload of at most 32736.
constexpr int CardJournalHead = 4 + 8 + 4 + CardJournalDigestBytes;

// The one journal of the process. The fields are read and changed with the mutex held; the
// cardJournal helpers that take this state expect the caller to hold it.
struct CardJournalState {
    QMutex mutex;
    // Set even when the file could not be opened, so a failure is not tried again at the next
    // call.
    bool loaded = false;
    int fd = -1;
    QString path;
    // The newest list known to be on the disk; 0 when there is none, so the first list written
    // gets generation 1 and goes into slot 1.
    quint64 generation = 0;
    bool closedForRun = false;
    // Found shorter than it is made: what it held past its end is lost.
    bool cut = false;
    QMap<QString, CardAnswerJournal::Entry> entries;
    std::function<bool()> syncFault;
};

CardJournalState& cardJournal()
{
    // Not destroyed at exit, so a call made while the program shuts down still finds a live mutex
    // and map.
    static auto* state = new CardJournalState;
    return *state;
}

QString cardJournalKey(qint64 map, const QString& pda)
{
    // Request 12 of till A gives "12|A". The map sorts these as text, so "10|A" comes before
    // "9|A".
    return QString::number(map) + QLatin1Char('|') + pda;
}

QByteArray cardJournalDigest(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Md5);
}

QVariant cardJournalOptional(const std::optional<qint64>& v)
{
    // An unset value is stored as an invalid variant, so it reads back as unset and not as 0.
    return v ? QVariant(*v) : QVariant();
}

QVariant cardJournalOptional(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

std::optional<qint64> cardJournalInt(const QVariantMap& values, const QString& key)
{
    const QVariant v = values.value(key);
    return v.isValid() && !v.isNull() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

std::optional<double> cardJournalNumber(const QVariantMap& values, const QString& key)
{
    const QVariant v = values.value(key);
    return v.isValid() && !v.isNull() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// The names are the file's format: cardJournalEntry looks fields up by the same ones, and a name
// changed on one side only would lose that field without an error.
QVariantMap cardJournalValues(const CardAnswerJournal::Entry& entry)
{
    const TcpSocketConnectionObject& a = entry.answer;
    return {
        {QStringLiteral("requestMap"), entry.requestMap},
        {QStringLiteral("requestPda"), entry.requestPda},
        {QStringLiteral("sessionNumber"), cardJournalOptional(a.sessionNumber)},
        {QStringLiteral("amount"), cardJournalOptional(a.amount)},
        {QStringLiteral("paymentDate"), a.paymentDate},
        {QStringLiteral("cardType"), a.cardType},
        // Never more of the card number than a receipt shows.
        {QStringLiteral("cardpanMasked"), a.cardpanMasked.right(4)},
        {QStringLiteral("finalAmount"), cardJournalOptional(a.finalAmount)},
        {QStringLiteral("acqId"), cardJournalOptional(a.acqId)},
        {QStringLiteral("terminalId"), cardJournalOptional(a.terminalId)},
        {QStringLiteral("batchNum"), cardJournalOptional(a.batchNum)},
        {QStringLiteral("rrn"), cardJournalOptional(a.rrn)},
        {QStringLiteral("stan"), cardJournalOptional(a.stan)},
        {QStringLiteral("authCode"), cardJournalOptional(a.authCode)},
        {QStringLiteral("confirmationDate"), a.confirmationDate},
    };
}

// A name missing from the stored map leaves its field unset, empty or 0, so a list written without
// some field can still be read.
CardAnswerJournal::Entry cardJournalEntry(const QVariantMap& values)
{
    CardAnswerJournal::Entry entry;
    entry.requestMap = values.value(QStringLiteral("requestMap")).toLongLong();
    entry.requestPda = values.value(QStringLiteral("requestPda")).toString();
    TcpSocketConnectionObject& a = entry.answer;
    a.sessionNumber = cardJournalInt(values, QStringLiteral("sessionNumber"));
    a.amount = cardJournalNumber(values, QStringLiteral("amount"));
    a.paymentDate = values.value(QStringLiteral("paymentDate")).toDateTime();
    a.cardType = values.value(QStringLiteral("cardType")).toString();
    a.cardpanMasked = values.value(QStringLiteral("cardpanMasked")).toString();
    a.finalAmount = cardJournalNumber(values, QStringLiteral("finalAmount"));
    a.acqId = cardJournalInt(values, QStringLiteral("acqId"));
    a.terminalId = cardJournalInt(values, QStringLiteral("terminalId"));
    a.batchNum = cardJournalInt(values, QStringLiteral("batchNum"));
    a.rrn = cardJournalInt(values, QStringLiteral("rrn"));
    a.stan = cardJournalInt(values, QStringLiteral("stan"));
    a.authCode = cardJournalInt(values, QStringLiteral("authCode"));
    a.confirmationDate = values.value(QStringLiteral("confirmationDate")).toDateTime();
    return entry;
}

QByteArray cardJournalPayload(const QMap<QString, CardAnswerJournal::Entry>& entries)
{
    QVariantList list;
    for (const auto& entry : entries)
        list << cardJournalValues(entry);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixed, and equal to the version set in cardJournalRead, so a program built with a newer Qt
    // still reads the bytes.
    out.setVersion(QDataStream::Qt_6_0);
    out << list;
    return bytes;
}




// The newest whole slot's list; none when neither slot holds one.
bool cardJournalRead(CardJournalState& j)
{
    std::optional<quint64> newest;
    QByteArray payload;
    for (int slot = 0; slot < 2; ++slot) {
        const QByteArray b = JournalFile::readAt(j.fd, slot * CardAnswerJournal::SlotBytes, CardAnswerJournal::SlotBytes);
        if (b.size() < CardJournalHead || qFromBigEndian<quint32>(b.constData()) != CardJournalMagic)
            continue;
        const quint64 generation = qFromBigEndian<quint64>(b.constData() + 4);
        const quint32 length = qFromBigEndian<quint32>(b.constData() + 12);
        // A generation belongs to the slot of its parity: 8 to slot 0, 7 to slot 1. The length is
        // checked before it is used, since a torn header may hold any number.
        if (generation % 2 != quint64(slot) || length > quint32(b.size() - CardJournalHead))
            continue;
        const QByteArray body = b.mid(CardJournalHead, length);
        // The digest covers exactly the stated length; what follows in the slot is left over from
        // longer, older lists.
        if (b.mid(16, CardJournalDigestBytes) != cardJournalDigest(body))
            continue;
        // With 8 in slot 0 and 7 in slot 1, 8 wins. If 8 is torn, 7 is taken, and the next write
        // is 8 again, over the torn slot.
        if (!newest || generation > *newest) {
            newest = generation;
            payload = body;
        }
    }
    if (!newest)
        return false;
    // Taken over so that the next write goes to the other slot and spares the list just read.
    j.generation = *newest;
    QVariantList list;
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    in >> list;
    for (const QVariant& v : std::as_const(list)) {
        const CardAnswerJournal::Entry entry = cardJournalEntry(v.toMap());
        j.entries.insert(cardJournalKey(entry.requestMap, entry.requestPda), entry);
    }
    return true;
}

void cardJournalCloseForRun(CardJournalState& j, const QString& why)
{
    if (!j.closedForRun)
        qWarning().noquote() << "the card answer journal is closed for this run, approvals not stored wait in memory only:"
                             << why << j.path;
    // The file stays open but cardJournalWrite refuses from here on. Only cardJournalCloseFile
    // clears this, at close() or when the data folder changes.
    j.closedForRun = true;
}

// The whole list into the slot beside the last whole one: that one stays readable until this one is synced.
bool cardJournalWrite(CardJournalState& j)
{
    if (j.fd < 0 || j.closedForRun)
        return false;
    const QByteArray payload = cardJournalPayload(j.entries);
    // A list too long does not close the journal: the last list stays on the disk, and a later one
    // fits again once approvals have been dropped.
    if (payload.size() + CardJournalHead > CardAnswerJournal::SlotBytes) {
        qWarning().noquote() << "the card answer journal is full:" << j.entries.size() << "approvals";
        return false;
    }
    const quint64 next = j.generation + 1;
    // The 16 bytes before the digest, filled at the same offsets that cardJournalRead uses.
    QByteArray head(CardJournalHead - CardJournalDigestBytes, '\0');
    qToBigEndian(CardJournalMagic, head.data());
    qToBigEndian(next, head.data() + 4);
    qToBigEndian(quint32(payload.size()), head.data() + 12);
    // Generation 9 goes to 1 * 32768, generation 10 to offset 0. The sync runs only if the write
    // succeeded, so errno is read for the step that failed.
    if (!JournalFile::writeAllAt(j.fd, head + cardJournalDigest(payload) + payload, qint64(next % 2) * CardAnswerJournal::SlotBytes)
        || !JournalFile::syncData(j.fd, j.syncFault)) {
        cardJournalCloseForRun(j, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Moved only after the sync. Earlier, a failed write would count as the newest list and the
    // next one would overwrite the good slot.
    j.generation = next;
    return true;
}


// Leaves entries, cut and loaded to the caller, as cardJournalOpen and close() set them
// differently.
void cardJournalCloseFile(CardJournalState& j)
{
    if (j.fd >= 0)
        ::close(j.fd);
    j.fd = -1;
    j.path.clear();
    j.generation = 0;
    j.closedForRun = false;
}

// The journal of the data folder, read at its first use in a run (or after the data folder changed).
void cardJournalOpen(CardJournalState& j)
{
    const QString path = QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName);
    // The path is compared at each call, so a changed data folder switches to that folder's
    // journal and drops the approvals held for the old one.
    if (j.loaded && j.path == path)
        return;
    cardJournalCloseFile(j);
    j.entries.clear();
    j.cut = false;
    j.loaded = true;
    j.path = path;
    const QByteArray native = QFile::encodeName(path);
    // Asked before the open, because O_CREAT makes the file exist and a new one would then look
    // cut.
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is used only for a failed open; the other cases, such as a path that is no regular
        // file, are reported as EINVAL.
        const QString why = QString::fromLocal8Bit(std::strerror(fd < 0 ? errno : EINVAL));
        if (fd >= 0)
            ::close(fd);
        qWarning().noquote() << "no card answer journal:" << why << path;
        return;
    }
    j.fd = fd;
    // It is made with all its space at once: one found shorter, down to 0 bytes, was cut, and the approvals it
    // held may be gone.
    j.cut = existed && st.st_size < CardAnswerJournal::FileBytes;
    if (j.cut)
        qWarning().noquote() << "the card answer journal was found cut short:" << qint64(st.st_size) << "bytes" << path;
    // What an earlier run kept is read even when the file cannot grow now.
    if (existed)
        cardJournalRead(j);
    // Every byte it will use is taken while there is room: later writes only overwrite.
    const int reserved = ::posix_fallocate(fd, 0, off_t(CardAnswerJournal::FileBytes));
    // posix_fallocate returns its error instead of setting errno, hence the choice of number. It
    // keeps the bytes already there. A new file also needs its folder synced, or a power cut could
    // lose the file's name.
    if (reserved != 0 || (!existed && !JournalFile::syncFolder(QFileInfo(path).absolutePath())))
        cardJournalCloseForRun(j, QString::fromLocal8Bit(std::strerror(reserved != 0 ? reserved : errno)));
}

} // namespace

bool CardAnswerJournal::keep(qint64 requestMap, const QString& requestPda, const TcpSocketConnectionObject& answer)
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    cardJournalOpen(j);
    Entry entry{requestMap, requestPda, answer};
    // Shortened in memory too, so answerOf gives the same number before and after a restart.
    entry.answer.cardpanMasked = answer.cardpanMasked.right(4);
    // Before the write, which serialises the whole map. It stays there even when the write fails.
    j.entries.insert(cardJournalKey(requestMap, requestPda), entry);
    return cardJournalWrite(j);
}

std::optional<TcpSocketConnectionObject> CardAnswerJournal::answerOf(qint64 requestMap, const QString& requestPda)
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    cardJournalOpen(j);
    const auto it = j.entries.constFind(cardJournalKey(requestMap, requestPda));
    if (it == j.entries.constEnd())
        return std::nullopt;
    return it->answer;
}

void CardAnswerJournal::forget(qint64 requestMap, const QString& requestPda)
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    cardJournalOpen(j);
    // An unknown request changes nothing, so no slot is rewritten.
    if (j.entries.remove(cardJournalKey(requestMap, requestPda)) == 0)
        return;
    // Not written: the next start finds the request answered and drops it then.
    if (!cardJournalWrite(j))
        qWarning().noquote() << "the card answer journal could not drop a stored approval";
}

QList<CardAnswerJournal::Entry> CardAnswerJournal::entries()
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    cardJournalOpen(j);
    // In the order of the text keys, not in the order the approvals came.
    return j.entries.values();
}

bool CardAnswerJournal::wasCut()
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    cardJournalOpen(j);
    // Stays true for the run although opening may have grown the file back to full size; after
    // that, a later run finds nothing short.
    return j.cut;
}

QString CardAnswerJournal::path()
{
    return QDir(DataFolder::path()).filePath(FileName);
}

void CardAnswerJournal::close()
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    // Approvals that reached no disk are lost here, since the map is emptied as well.
    cardJournalCloseFile(j);
    j.entries.clear();
    j.cut = false;
    j.loaded = false;
}

void CardAnswerJournal::setSyncFault(std::function<bool()> fails)
{
    CardJournalState& j = cardJournal();
    QMutexLocker lock(&j.mutex);
    // close() leaves it in place, so it also applies to the journal opened next.
    j.syncFault = std::move(fails);
}
