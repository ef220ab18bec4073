#include "retail/einvoicing/EInvoicingAnswerJournal.h"

#include "core/DataFolder.h"
#include "retail/shell/MyDataDocumentTrace.h"
#include "sync/SyncLog.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QtEndian>

#include <cerrno>
#include <cstring>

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
};

JournalState& journal()
{
    static auto* state = new JournalState;
    return *state;
}

bool writeAll(int fd, const QByteArray& bytes, qint64 at)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readAt(int fd, qint64 at, qint64 bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(bytes - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.truncate(done);
    return out;
}

bool synced(int fd)
{
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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

// The newest whole header's generation; false when neither slot holds one (a new file).
bool readGeneration(int fd, quint64* generation)
{
    bool found = false;
    for (int slot = 0; slot < 2; ++slot) {
        const QByteArray b = readAt(fd, slot * JournalHeaderSlot, JournalHeaderBytes);
        if (b.size() < JournalHeaderBytes || qFromBigEndian<quint32>(b.constData()) != JournalHeaderMagic
            || qFromBigEndian<quint32>(b.constData() + 12) != journalCrc(b.left(12)))
            continue;
        const quint64 g = qFromBigEndian<quint64>(b.constData() + 4);
        if (g % 2 != quint64(slot) || (found && g <= *generation))
            continue;
        *generation = g;
        found = true;
    }
    return found;
}

// The records of the current generation, in order, up to the first that is not whole.
void readRecords(JournalState& j)
{
    j.entries.clear();
    const qint64 start = regionOf(j.generation);
    qint64 at = start;
    const QByteArray region = readAt(j.fd, start, JournalRegionBytes);
    while (at - start + JournalRecordHead <= region.size()) {
        const char* head = region.constData() + (at - start);
        if (qFromBigEndian<quint32>(head) != JournalRecordMagic || qFromBigEndian<quint64>(head + 4) != j.generation)
            break;
        const qint64 length = qFromBigEndian<quint32>(head + 12);
        if (at - start + JournalRecordHead + length > region.size())
            break;
        const QByteArray payload = region.mid(at - start + JournalRecordHead, length);
        if (qFromBigEndian<quint32>(head + 16) != journalCrc(payload))
            break;
        const QVariantMap values = valuesOf(payload);
        if (!values.isEmpty())
            j.entries.insert(keyOfValues(values), payload);
        at += JournalRecordHead + length;
    }
    j.end = at;
}

// A new generation in the other region holding `entries`, then its header: the last whole state stays
// readable until the header that replaces it is on the disk.
bool writeGeneration(JournalState& j, const QMap<QString, QByteArray>& entries)
{
    const quint64 next = j.generation + 1;
    QByteArray records;
    for (const QByteArray& payload : entries)
        records += recordBytes(next, payload);
    if (records.size() > JournalRegionBytes)
        return false;
    if ((!records.isEmpty() && !writeAll(j.fd, records, regionOf(next))) || !synced(j.fd)
        || !writeAll(j.fd, headerBytes(next), qint64(next % 2) * JournalHeaderSlot) || !synced(j.fd))
        return false;
    j.generation = next;
    j.end = regionOf(next) + records.size();
    j.entries = entries;
    return true;
}

void closeLocked(JournalState& j)
{
    if (j.fd >= 0)
        ::close(j.fd);
    j.fd = -1;
    j.path.clear();
    j.entries.clear();
}

bool openLocked(JournalState& j, Error* error)
{
    const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    if (j.fd >= 0 && j.path == path)
        return true;
    closeLocked(j);
    const QByteArray native = QFile::encodeName(path);
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, Error::errorWithText(QString::fromLocal8Bit(std::strerror(errno))).withDetail(path));
        return false;
    }
    // Every byte it will ever use is taken now, while there is room: later writes only overwrite.
    const int reserved = ::posix_fallocate(fd, 0, off_t(EInvoicingAnswerJournal::FileBytes));
    if (reserved != 0) {
        ::close(fd);
        if (!existed)
            ::unlink(native.constData());
        setError(error, Error::errorWithText(QString::fromLocal8Bit(std::strerror(reserved))).withDetail(path));
        return false;
    }
    j.fd = fd;
    j.path = path;
    quint64 generation = 0;
    if (readGeneration(fd, &generation)) {
        j.generation = generation;
        readRecords(j);
        return true;
    }
    // A new journal: its first header.
    j.generation = 0;
    if (!writeGeneration(j, {})) {
        setError(error, Error::errorWithText(QString::fromLocal8Bit(std::strerror(errno))).withDetail(path));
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
    const QString key = documentKey(answer.map().value_or(0), answer.pda());
    const QByteArray payload = payloadOf(answer);
    if (j.entries.value(key) == payload)
        return true;
    const QByteArray record = recordBytes(j.generation, payload);
    if (j.end + record.size() <= regionOf(j.generation) + JournalRegionBytes) {
        if (!writeAll(j.fd, record, j.end) || !synced(j.fd))
            return false;
        j.end += record.size();
        j.entries.insert(key, payload);
        return true;
    }
    // The region is full of answers replaced since: the live ones go to the other region with this one.
    QMap<QString, QByteArray> entries = j.entries;
    entries.insert(key, payload);
    return writeGeneration(j, entries);
}

void EInvoicingAnswerJournal::forget(const QStringList& documents)
{
    JournalState& j = journal();
    QMutexLocker lock(&j.mutex);
    if (j.fd < 0)
        return;
    QMap<QString, QByteArray> entries = j.entries;
    for (const QString& key : documents)
        entries.remove(key);
    if (entries.size() == j.entries.size())
        return;
    if (!writeGeneration(j, entries))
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
