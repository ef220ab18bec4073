// Reading the card terminal's replies. Every iteration reads the same 100,000 approvals:
//  - arriving as buffers of 100,000 frames or as 100 buffers of 1,000: the reader must not copy the
//    buffer's tail per frame (ratio 100000 / 1000 <= 1.2);
//  - cut at random points or whole: buffering across reads costs at most twice (ratio cut / whole <= 2).
// Both ratios are timed interleaved (support/PairedRatio.h).
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"

#include "retail/checkout/terminal/EcrFrameReader.h"
#include "retail/checkout/terminal/EcrProtocol.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int totalFrames = 100000;

QByteArray approvals(int count)
{
    const QByteArray message = "ECR0101A/S123456/C00/RVISA:************1234:1234:1234:1:12345678:7:600123456789:4321:"
                               "123456:20261213174717";
    QByteArray frame;
    frame.append(char(0));
    frame.append(char(message.size()));
    frame += message;
    QByteArray buffer;
    buffer.reserve(frame.size() * count);
    for (int i = 0; i < count; ++i)
        buffer += frame;
    return buffer;
}

int readAll(EcrFrameReader& reader, const QByteArray& chunk)
{
    int approved = 0;
    reader.feed(chunk, [&approved](const QByteArray& message) {
        approved += EcrProtocol::getMessageFromConnection(message).isApproval() ? 1 : 0;
        return true;
    });
    return approved;
}

void BM_ReadApprovalsPerBuffer(benchmark::State& state)
{
    const int perBuffer = int(state.range(0));
    const QByteArray buffer = approvals(perBuffer);
    for (auto _ : state) {
        EcrFrameReader reader;
        int approved = 0;
        for (int i = 0; i < totalFrames / perBuffer; ++i)
            approved += readAll(reader, buffer);
        if (approved != totalFrames)
            state.SkipWithError("approvals lost");
    }
}
BENCHMARK(BM_ReadApprovalsPerBuffer)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadApprovalsCut(benchmark::State& state)
{
    const QByteArray buffer = approvals(totalFrames);
    QList<QByteArray> chunks;
    if (state.range(0) == 0) {
        chunks << buffer;
    } else {
        QRandomGenerator random(42);
        qsizetype pos = 0;
        while (pos < buffer.size()) {
            const qsizetype cut = 1 + random.bounded(200);
            chunks << buffer.mid(pos, cut);
            pos += cut;
        }
    }
    for (auto _ : state) {
        EcrFrameReader reader;
        int approved = 0;
        for (const QByteArray& chunk : chunks)
            approved += readAll(reader, chunk);
        if (approved != totalFrames)
            state.SkipWithError("approvals lost");
    }
}
BENCHMARK(BM_ReadApprovalsCut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every frame read from `chunks` by one reader; seconds, negative when approvals were lost.
double readChunks(const QList<QByteArray>& chunks, int repeat)
{
    QElapsedTimer t;
    t.start();
    EcrFrameReader reader;
    int approved = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const QByteArray& chunk : chunks)
            approved += readAll(reader, chunk);
    }
    return approved == totalFrames ? double(t.nsecsElapsed()) / 1e9 : -1.0;
}

PairedSide chunksSide(QList<QByteArray> chunks, int repeat)
{
    return {{}, [chunks = std::move(chunks), repeat] { return readChunks(chunks, repeat); }};
}

// The same frames in buffers of 1,000 (A) and of 100,000 (B), interleaved.
void BM_ReadApprovalsPerBufferPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 3, chunksSide({approvals(1000)}, totalFrames / 1000),
                   chunksSide({approvals(100000)}, totalFrames / 100000));
}
BENCHMARK(BM_ReadApprovalsPerBufferPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whole (A) against cut at random (B), interleaved.
void BM_ReadApprovalsCutPaired(benchmark::State& state)
{
    const QByteArray buffer = approvals(totalFrames);
    QList<QByteArray> cut;
    QRandomGenerator random(42);
    for (qsizetype pos = 0; pos < buffer.size();) {
        const qsizetype length = 1 + random.bounded(200);
        cut << buffer.mid(pos, length);
        pos += length;
    }
    runPairedRatio(state, 12, 3, chunksSide({buffer}, 1), chunksSide(cut, 1));
}
BENCHMARK(BM_ReadApprovalsCutPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ReadApprovalsPerBufferPaired/iterations:1", 1.2),
                                 pairedRatioAtMost("BM_ReadApprovalsCutPaired/iterations:1", 2.0))
