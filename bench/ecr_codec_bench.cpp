// Reading the card terminal's replies. Every iteration reads the same 100,000 approvals:
//  - arriving as buffers of 100,000 frames or as 100 buffers of 1,000: the reader must not copy the
//    buffer's tail per frame (ratio 100000 / 1000 <= 1.2);
//  - cut at random points or whole: buffering across reads costs at most twice (ratio cut / whole <= 2).
#include "support/RatioReporter.h"

#include "retail/checkout/terminal/EcrFrameReader.h"
#include "retail/checkout/terminal/EcrProtocol.h"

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

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(ratioAtMost("BM_ReadApprovalsPerBuffer/100000", "BM_ReadApprovalsPerBuffer/1000", 1.2),
                                 ratioAtMost("BM_ReadApprovalsCut/1", "BM_ReadApprovalsCut/0", 2.0))
