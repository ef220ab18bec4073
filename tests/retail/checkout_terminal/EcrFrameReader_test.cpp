#include "retail/checkout/terminal/EcrFrameReader.h"
#include "retail/checkout/terminal/EcrProtocol.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

namespace {

QByteArray readerFrame(const QByteArray& message)
{
    QByteArray out;
    out.append(char((message.size() >> 8) & 0xFF));
    out.append(char(message.size() & 0xFF));
    return out + message;
}

const QByteArray readerApproval = "ECR0101A/S123456/C00/Rcard:pan:1234:1234:1:2:3:4:5:6:20261213174717";

} // namespace

TEST(EcrFrameReader, FramesAreCutByLengthAcrossAndWithinReads)
{
    const QByteArray intermediate = readerFrame("ECR0101A/S123456/F1234:978:0/");
    const QByteArray approval = readerFrame(readerApproval);

    // Split anywhere, the approval is read once, whole: never 0.12 for 12.34.
    for (int cut = 1; cut < approval.size(); ++cut) {
        EcrFrameReader reader;
        QList<QByteArray> got = reader.feed(approval.left(cut));
        got += reader.feed(approval.mid(cut));
        ASSERT_EQ(got.size(), 1) << cut;
        EXPECT_EQ(got.first(), readerApproval);
        EXPECT_EQ(reader.bufferedSize(), 0);
        TcpSocketConnectionObject sale;
        sale.updateSocketConnectionObjectForTransactionDataArray(EcrProtocol::getMessageFromConnection(got.first()).cardFields);
        EXPECT_DOUBLE_EQ(*sale.amount, 12.34);
    }

    // Intermediate and final in one read: both come out, the final last.
    EcrFrameReader reader;
    const QList<QByteArray> both = reader.feed(intermediate + approval);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(EcrProtocol::getMessageFromConnection(both.at(0)).kind, EcrReply::Kind::Ignored);
    EXPECT_TRUE(EcrProtocol::getMessageFromConnection(both.at(1)).isApproval());

    // 128 bytes and more are read (a one-byte length could not say so).
    const QByteArray longMessage = readerApproval + QByteArray(130 - readerApproval.size(), 'X');
    EXPECT_EQ(EcrFrameReader().feed(readerFrame(longMessage)), QList<QByteArray>{longMessage});

    // A bare reply waits for its end: a frame after it, or the caller (the terminal fell quiet).
    EcrFrameReader bare;
    EXPECT_TRUE(bare.feed("ECR0101E/003").isEmpty());
    EXPECT_TRUE(bare.hasUnframedText());
    EXPECT_EQ(bare.takeUnframedText(), "ECR0101E/003");
    EXPECT_EQ(bare.feed(QByteArray("ECR0101A/S1/F1234:978:0/") + approval),
              (QList<QByteArray>{"ECR0101A/S1/F1234:978:0/", readerApproval}));
    // A bare approval cut anywhere never reads whole before it is.
    for (int cut = 1; cut < readerApproval.size(); ++cut) {
        EcrFrameReader split;
        EXPECT_TRUE(split.feed(readerApproval.left(cut)).isEmpty());
        EXPECT_FALSE(EcrProtocol::isWholeBareReply(split.unframedText())) << cut;
        EXPECT_TRUE(split.feed(readerApproval.mid(cut)).isEmpty());
        EXPECT_TRUE(EcrProtocol::isWholeBareReply(split.unframedText())) << cut;
    }

    // A length no terminal sends drops what was buffered; the next frame reads again.
    EcrFrameReader dropping;
    EXPECT_EQ(dropping.feed(approval + QByteArray(1, char(0x1f))), QList<QByteArray>{readerApproval});
    EXPECT_TRUE(dropping.feed(QByteArray(1, char(0x01)) + "junk").isEmpty()); // 0x1f01 = 7937 bytes
    EXPECT_EQ(dropping.bufferedSize(), 0);
    EXPECT_EQ(dropping.droppedCount(), 1);
    EXPECT_EQ(dropping.feed(approval + QByteArray("\x10\x00junk", 6)), QList<QByteArray>{readerApproval}); // 4096: waits
    EXPECT_EQ(dropping.bufferedSize(), 6);
    dropping.clear();
    EXPECT_EQ(dropping.feed(approval + "\x10\x01junk"), QList<QByteArray>{readerApproval}); // 4097: dropped
    EXPECT_EQ(dropping.bufferedSize(), 0);
    EXPECT_EQ(dropping.droppedCount(), 2);
    EXPECT_EQ(dropping.feed(approval), QList<QByteArray>{readerApproval});
}

// Random streams, cut at random points, some holding a good frame: nothing crashes, the buffer stays within
// its bound and nothing reads as an approval unless a whole approval frame was sent.
TEST(EcrFrameReader, RandomStreamsNeverCrashOrInventAnApproval)
{
    QRandomGenerator random(20261214);
    const QByteArray approval = readerFrame(readerApproval);
    int approvalsSent = 0;
    int approvalsRead = 0;
    for (int stream = 0; stream < 20000; ++stream) {
        QByteArray bytes;
        const int size = int(random.bounded(4097));
        bytes.resize(size);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(random.bounded(256));
        // Some streams start framed (0x00 first), some hold a valid frame after a clean frame.
        if (stream % 3 == 0 && !bytes.isEmpty())
            bytes[0] = 0;
        bool sent = false;
        if (stream % 5 == 0) {
            const int len = int(random.bounded(64));
            QByteArray head;
            head.append(char(0));
            head.append(char(len));
            head += bytes.left(len);
            bytes = head + approval;
            sent = true;
        }
        EcrFrameReader reader;
        int pos = 0;
        int read = 0;
        while (pos < bytes.size()) {
            const int cut = 1 + int(random.bounded(std::max(1, int(bytes.size() - pos))));
            for (const QByteArray& message : reader.feed(bytes.mid(pos, cut))) {
                const EcrReply reply = EcrProtocol::getMessageFromConnection(message);
                if (reply.isApproval()) {
                    ASSERT_EQ(message, readerApproval) << stream;
                    ++read;
                }
            }
            ASSERT_LE(reader.bufferedSize(), EcrFrameReader::maximumBufferSize);
            pos += cut;
        }
        approvalsSent += sent ? 1 : 0;
        approvalsRead += read;
        ASSERT_LE(read, sent ? 1 : 0) << stream;
    }
    // The streams that start with a clean frame followed by the approval read it.
    EXPECT_GT(approvalsRead, approvalsSent / 2);
}
