#include "retail/einvoicing/EInvoicingAnswerJournal.h"

#include "core/DataFolder.h"
#include "core/Language.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "core/JournalFile.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/SyncLog.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file: two header slots, then regions A and B. The header of generation g sits in slot g % 2 and names
// region g % 2, so that a new generation is written beside the last whole one, never over it.
constexpr qint64 JournalHeaderSlot = 2048;
constexpr qint64 JournalRegionStart = 4096;
constexpr qint64 JournalRegionBytes = (EInvoicingAnswerJournal::FileBytes - JournalRegionStart) / 2;
constexpr quint32 JournalHeaderMagic = 0x544a4831; // "TJH1"
constexpr quint32 JournalRecordMagic = 0x544a5231; // "TJR1"
constexpr int JournalHeaderBytes = 4 + 8 + 4;
constexpr int JournalRecordHead = 4 + 8 + 4 + 4;

quint32 journalCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

qint64 regionOf(quint64 generation)
{
    return JournalRegionStart + qint64(generation % 2) * JournalRegionBytes;
}

// Never destroyed: the synchroniser's thread keeps answers until the process ends.
struct JournalState {
    QMutex mutex;
    int fd = -1;
    QString path;
    quint64 generation = 0;
    qint64 end = 0; // where the next record of the current region goes
    QMap<QString, QByteArray> entries; // document -> its record's payload
    // A write past which the file's state is unknown: nothing more is written in this run.
    bool closedForRun = false;
    Error closedWhy;
    EInvoicingAnswerJournal::Damage damage;
    std::function<bool()> syncFault;
};

JournalState& journal()
{
    static auto* state = new JournalState;
    return *state;
}

Error systemError(int number, const QString& path)
{
    return Error::errorWithText(QString::fromLocal8Bit(std::strerror(number))).withDetail(path);
}




QByteArray headerBytes(quint64 generation)
{
    QByteArray b(JournalHeaderBytes, '\0');
    qToBigEndian(JournalHeaderMagic, b.data());
    qToBigEndian(generation, b.data() + 4);
    qToBigEndian(journalCrc(b.left(12)), b.data() + 12);
    return b;
}

QByteArray recordBytes(quint64 generation, const QByteArray& payload)
{
    QByteArray b(JournalRecordHead, '\0');
    qToBigEndian(JournalRecordMagic, b.data());
    qToBigEndian(generation, b.data() + 4);
    qToBigEndian(quint32(payload.size()), b.data() + 12);
    qToBigEndian(journalCrc(payload), b.data() + 16);
    return b + payload;
}

QByteArray payloadOf(const MyDataDocumentTrace& answer)
{
    QVariantMap values = answer.recordDictionary();
    // The document's JSON stays in its row; the answer is what the journal is for.
    values.remove(QStringLiteral("send_data"));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return bytes;
}

QVariantMap valuesOf(const QByteArray& payload)
{
    QVariantMap values;
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    in >> values;
    return in.status() == QDataStream::Ok ? values : QVariantMap();
}

QString keyOfValues(const QVariantMap& values)
{
    return EInvoicingAnswerJournal::documentKey(values.value(QStringLiteral("map")).toLongLong(),
                                                values.value(QStringLiteral("pda")).toString());
}

bool hasNonZeroByte(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c != '\0')
            return true;
    }
    return false;
}

// The generations of the two header slots (none where a slot holds no whole header); `damaged` tells
// whether a slot holds bytes that are not a whole header (a zeroed slot is one never written).
struct Headers {
    std::optional<quint64> newest;
    bool damaged = false;
};

Headers readHeaders(int fd)
{
    Headers out;
    for (int slot = 0; slot < 2; ++slot) {
        const QByteArray b = JournalFile::readAt(fd, slot * JournalHeaderSlot, JournalHeaderBytes);
        const bool whole = b.size() == JournalHeaderBytes && qFromBigEndian<quint32>(b.constData()) == JournalHeaderMagic
            && qFromBigEndian<quint32>(b.constData() + 12) == journalCrc(b.left(12))
            && qFromBigEndian<quint64>(b.constData() + 4) % 2 == quint64(slot);
        if (!whole) {
            out.damaged = out.damaged || hasNonZeroByte(b);
            continue;
        }
        const quint64 g = qFromBigEndian<quint64>(b.constData() + 4);
        if (!out.newest || g > *out.newest)
            out.newest = g;
    }
    return out;
}

// One region read record by record. A record that is not whole is passed over: the reading goes on at the
// next whole record of the generation, so one bad record never hides the ones after it. The records of a
// generation lie end to end and are followed by a zeroed record head: bytes between two whole records are
// damage, and the zeroed head right after a whole record is the end of what was written.
struct RegionRead {
    struct Record {
        quint64 generation = 0;
        QByteArray payload;
    };
    QList<Record> records;
    qint64 end = 0; // past the last whole record, from the region's start
    int damagedRuns = 0;
    QStringList damagedDocuments;
};

// `generation`: the records read are that generation's; none (after a damaged header) reads the whole
// records of every generation found, and counts no damage (the region then holds older generations' bytes).
RegionRead readRegion(const QByteArray& region, std::optional<quint64> generation)
{
    RegionRead out;
    qint64 at = 0;
    bool runCounted = false; // the bad bytes since the last whole record are counted already
    const QByteArray endMark(JournalRecordHead, '\0');
    const auto countRun = [&] {
        if (generation && !runCounted)
            ++out.damagedRuns;
        runCounted = true;
    };
    while (at + JournalRecordHead <= region.size()) {
        if (at == out.end && generation && region.mid(at, JournalRecordHead) == endMark)
            break;
        const char* head = region.constData() + at;
        const quint64 g = qFromBigEndian<quint64>(head + 4);
        if (qFromBigEndian<quint32>(head) != JournalRecordMagic || (generation && g != *generation)) {
            ++at;
            continue;
        }
        const qint64 length = qFromBigEndian<quint32>(head + 12);
        const bool fits = at + JournalRecordHead + length <= region.size();
        const QByteArray payload = fits ? region.mid(at + JournalRecordHead, length) : QByteArray();
        const bool whole = fits && qFromBigEndian<quint32>(head + 16) == journalCrc(payload);
        const QVariantMap values = whole ? valuesOf(payload) : QVariantMap();
        if (values.isEmpty()) {
            // Its document is named when what is left of it still says which (it is not applied).
            countRun();
            const QVariantMap partial = fits ? valuesOf(payload) : QVariantMap();
            if (partial.contains(QStringLiteral("map")) && partial.contains(QStringLiteral("pda")))
                out.damagedDocuments << keyOfValues(partial);
            ++at;
            continue;
        }
        if (at > out.end)
            countRun();
        runCounted = false;
        out.records.append({g, payload});
        at += JournalRecordHead + length;
        out.end = at;
    }
    return out;
}

enum class Written { Yes, NoRoom, Failed };

// After a failed write or sync the file may hold anything between the last state and the next: nothing
// more goes into it in this run, and the next start reads whatever whole state it holds.
void closeForRun(JournalState& j, const Error& why)
{
    if (j.closedForRun)
        return;
    j.closedForRun = true;
    j.closedWhy = why;
    qCWarning(lcSync) << "the e-invoicing answer journal is closed for this run, no document is posted until the next start:"
                      << why.errorMessage() << why.detail();
}

// A new generation in the other region holding `entries`, then its header: the last whole state stays
// readable until the header that replaces it is on the disk.
Written writeGeneration(JournalState& j, const QMap<QString, QByteArray>& entries)
{
    // The newest generation is the larger number: one that would wrap to 0 would be read as the oldest.
    if (j.generation == std::numeric_limits<quint64>::max()) {
        closeForRun(j, Error::errorWithText(QStringLiteral("no generation left")).withDetail(j.path));
        return Written::Failed;
    }
    const quint64 next = j.generation + 1;
    QByteArray records;
    for (const QByteArray& payload : entries)
        records += recordBytes(next, payload);
    if (records.size() + JournalRecordHead > JournalRegionBytes)
        return Written::NoRoom;
    records += QByteArray(JournalRecordHead, '\0');
    if (!JournalFile::writeAllAt(j.fd, records, regionOf(next)) || !JournalFile::syncData(j.fd, j.syncFault)
        || !JournalFile::writeAllAt(j.fd, headerBytes(next), qint64(next % 2) * JournalHeaderSlot) || !JournalFile::syncData(j.fd, j.syncFault)) {
        closeForRun(j, systemError(errno, j.path));
        return Written::Failed;
    }
    j.generation = next;
    j.end = regionOf(next) + records.size() - JournalRecordHead;
    j.entries = entries;
    return Written::Yes;
}

void closeLocked(JournalState& j)
{
    if (j.fd >= 0)
        ::close(j.fd);
    j.fd = -1;
    j.path.clear();
    j.entries.clear();
    j.closedForRun = false;
    j.closedWhy = Error();
}


// Reads the file's state; a damaged one is read as far as it is whole and then written again whole, so
// that its damage is reported once.
bool readState(JournalState& j, bool cut)
{
    j.damage = {};
    j.damage.cut = cut;
    const Headers headers = readHeaders(j.fd);
    const QByteArray regions[2] = {JournalFile::readAt(j.fd, regionOf(0), JournalRegionBytes), JournalFile::readAt(j.fd, regionOf(1), JournalRegionBytes)};
    if (!headers.newest && !headers.damaged && !hasNonZeroByte(regions[0]) && !hasNonZeroByte(regions[1]))
        return false; // a new file
    j.entries.clear();
    if (headers.newest && !headers.damaged) {
        j.generation = *headers.newest;
        const RegionRead read = readRegion(regions[j.generation % 2], j.generation);
        for (const auto& r : read.records)
            j.entries.insert(keyOfValues(valuesOf(r.payload)), r.payload);
        j.end = regionOf(j.generation) + read.end;
        j.damage.unreadable = read.damagedRuns;
        j.damage.documents = read.damagedDocuments;
    } else {
        // Which generation is the last whole one is not known: every whole record of both regions is
        // taken, the newest of each document's, and the journal goes on past the largest generation seen.
        j.damage.header = true;
        quint64 newest = headers.newest.value_or(0);
        QMap<QString, quint64> generationOf;
        for (const QByteArray& region : regions) {
            for (const auto& r : readRegion(region, std::nullopt).records) {
                newest = std::max(newest, r.generation);
                const QString key = keyOfValues(valuesOf(r.payload));
                if (!generationOf.contains(key) || generationOf.value(key) <= r.generation) {
                    generationOf.insert(key, r.generation);
                    j.entries.insert(key, r.payload);
                }
            }
        }
        j.generation = newest;
        j.end = regionOf(j.generation) + JournalRegionBytes; // full: the next answer writes a new generation
    }
    j.damage.documents.removeDuplicates();
    if (j.damage.any()) {
        qCWarning(lcSync) << "the e-invoicing answer journal was damaged:" << j.damage.unreadable
                          << "answer(s) not read back, header damaged:" << j.damage.header << ", cut short:" << j.damage.cut
                          << ", documents to check:" << j.damage.documents.join(QStringLiteral(", "));
        // The damaged header slot is cleared once the new generation is whole, so that only new damage is
        // reported by a later start.
        if (writeGeneration(j, j.entries) == Written::Yes && j.damage.header
            && (!JournalFile::writeAllAt(j.fd, QByteArray(JournalHeaderBytes, '\0'), qint64((j.generation + 1) % 2) * JournalHeaderSlot)
                || !JournalFile::syncData(j.fd, j.syncFault)))
            closeForRun(j, systemError(errno, j.path));
    }
    return true;
}

// A new journal is made beside its place, given its space and its first header, and only then takes its
// name: a journal found under its name always had a header, so one found all zeros was wiped, not new.
bool createLocked(JournalState& j, const QString& path, Error* error)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray made = native + ".new";
    // One a kill left half made is made again, as the owner's only.
    ::unlink(made.constData());
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, systemError(errno, path));
        return false;
    }
    const auto fail = [&](int why) {
        ::close(fd);
        ::unlink(made.constData());
        j.fd = -1;
        j.path.clear();
        setError(error, systemError(why, path));
        return false;
    };
    const int reserved = ::posix_fallocate(fd, 0, off_t(EInvoicingAnswerJournal::FileBytes));
    if (reserved != 0)
        return fail(reserved);
    j.fd = fd;
    j.path = path;
    j.generation = 0;
    j.damage = {};
    if (writeGeneration(j, {}) != Written::Yes) {
        const Error why = j.closedWhy;
        ::close(fd);
        ::unlink(made.constData());
        j.fd = -1;
        closeLocked(j);
        setError(error, why);
        return false;
    }
    if (::rename(made.constData(), native.constData()) != 0)
        return fail(errno);
    if (!JournalFile::syncFolder(QFileInfo(path).absolutePath())) {
        const int why = errno;
        ::unlink(native.constData());
        return fail(why);
    }
    return true;
}

bool openLocked(JournalState& j, Error* error)
{
    const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    if (j.fd >= 0 && j.path == path)
        return true;
    closeLocked(j);
    const QByteArray native = QFile::encodeName(path);
    const QFileInfo before(path);
    if (!before.exists() && !before.isSymLink())
        return createLocked(j, path, error);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, systemError(errno, path));
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, systemError(EINVAL, path));
        return false;
    }
    // A journal is made with all its space at once: one found shorter, down to 0 bytes, was cut, and whatever
    // it held past its end is lost.
    const bool cut = st.st_size < EInvoicingAnswerJournal::FileBytes;
    // Every byte it will ever use is taken now, while there is room: later writes only overwrite.
    const int reserved = ::posix_fallocate(fd, 0, off_t(EInvoicingAnswerJournal::FileBytes));
    if (reserved != 0) {
        ::close(fd);
        setError(error, systemError(reserved, path));
        return false;
    }
    j.fd = fd;
    j.path = path;
    // Read, it is open: what it holds is stored even when writing it again whole failed (`isUsable` says so).
    if (readState(j, cut))
        return true;
    // Nothing in it can be read back: cut before its first whole header, or wiped to zeros whole (a journal
    // gets its header before it takes its name), it lost whatever it held. It starts again, named damaged.
    j.generation = 0;
    j.damage = {};
    j.damage.cut = cut;
    j.damage.zeroed = !cut;
    qCWarning(lcSync) << "the e-invoicing answer journal was" << (cut ? "cut short to" : "found all zeros at")
                      << qint64(st.st_size) << "bytes before anything in it could be read back: the answers it held are lost";
    if (writeGeneration(j, {}) != Written::Yes) {
        setError(error, j.closedWhy);
        closeLocked(j);
        return false;
    }
    return true;
}

} // namespace

QString EInvoicingAnswerJournal::documentKey(qint64 map, const QString& pda)
{
    return QString::number(map) + QLatin1Char('|') + pda;
}

bool EInvoicingAnswerJournal::open(Error* error)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    return openLocked(j, error);
}

void EInvoicingAnswerJournal::close()
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    closeLocked(j);
    j.damage = {};
}

bool EInvoicingAnswerJournal::isUsable(Error* why)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    if (j.closedForRun && j.fd >= 0 && j.path == QDir(DataFolder::path()).filePath(FileName)) {
        setError(why, j.closedWhy);
        return false;
    }
    return openLocked(j, why);
}

bool EInvoicingAnswerJournal::keep(const MyDataDocumentTrace& answer)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    Error error;
    if (!openLocked(j, &error)) {
        qCWarning(lcSync) << "no e-invoicing answer journal:" << error.errorMessage() << error.detail();
        return false;
    }
    if (j.closedForRun)
        return false;
    const QString key = documentKey(answer.map().value_or(0), answer.pda());
    const QByteArray payload = payloadOf(answer);
    if (j.entries.value(key) == payload)
        return true;
    // The record, then a zeroed head that marks the end of what was written.
    const QByteArray record = recordBytes(j.generation, payload) + QByteArray(JournalRecordHead, '\0');
    if (j.end + record.size() <= regionOf(j.generation) + JournalRegionBytes) {
        if (!JournalFile::writeAllAt(j.fd, record, j.end) || !JournalFile::syncData(j.fd, j.syncFault)) {
            closeForRun(j, systemError(errno, j.path));
            return false;
        }
        j.end += record.size() - JournalRecordHead;
        j.entries.insert(key, payload);
        return true;
    }
    // The region is full of answers replaced since: the live ones go to the other region with this one.
    QMap<QString, QByteArray> entries = j.entries;
    entries.insert(key, payload);
    return writeGeneration(j, entries) == Written::Yes;
}

bool EInvoicingAnswerJournal::keepIntent(const MyDataDocumentTrace& document)
{
    // As the document's trace will read when nothing more is heard of this post: sent, its outcome unknown.
    const auto intent = MyDataDocumentTrace::create();
    intent->copyAllFromModel(document);
    intent->setStatus(-1);
    intent->setOutcome(EInvoicingOutcome::Unknown);
    intent->setMessage(eInvoicingOutcomeUnknownText(Language::translate(QStringLiteral("alertMessageEInvoicingPostInterrupted"))));
    for (const QString& column : {QStringLiteral("signature"), QStringLiteral("uid"), QStringLiteral("mark"),
                                  QStringLiteral("get_data")})
        intent->setColumnValue(column, QVariant());
    intent->setUpddate(QDateTime::currentDateTime());
    if (keep(*intent))
        return true;
    qCWarning(lcSync) << "e-invoicing document" << intent->map().value_or(0) << intent->pda()
                      << "not posted: its post could not be journalled";
    return false;
}

bool EInvoicingAnswerJournal::keepArrived(const MyDataDocumentTrace& document, const MyDataDocumentTrace& answer)
{
    // Every answer replaces the post's intent: the next start stores what came, whatever it was, and a post
    // that brought nothing stays "sent, outcome unknown".
    const auto merged = MyDataDocumentTrace::create();
    merged->copyAllFromModel(document);
    merged->mergeAnswerTrace(answer);
    if (keep(*merged))
        return true;
    qCWarning(lcSync) << "e-invoicing answer of document" << merged->map().value_or(0) << merged->pda() << "(mark"
                      << merged->mark() << ") not kept in the answer journal";
    return false;
}

void EInvoicingAnswerJournal::forget(const QStringList& documents)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    if (j.fd < 0 || j.closedForRun)
        return;
    QMap<QString, QByteArray> entries = j.entries;
    for (const QString& key : documents)
        entries.remove(key);
    if (entries.size() == j.entries.size())
        return;
    if (writeGeneration(j, entries) != Written::Yes)
        qCWarning(lcSync) << "the e-invoicing answer journal could not drop stored answers; they are stored again at the next start";
}

QList<QVariantMap> EInvoicingAnswerJournal::answers()
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    QList<QVariantMap> out;
    for (const QByteArray& payload : std::as_const(j.entries))
        out << valuesOf(payload);
    return out;
}

EInvoicingAnswerJournal::Damage EInvoicingAnswerJournal::damage()
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    return j.damage;
}

void EInvoicingAnswerJournal::setSyncFault(std::function<bool()> fails)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    j.syncFault = std::move(fails);
}
