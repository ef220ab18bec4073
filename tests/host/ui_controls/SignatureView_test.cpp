/*
 * Draws on the signature pad with simulated mouse events and checks that its PNG, its state and
 * its reports agree. Changes are watched on two channels, the delegate and the Qt signal, and both
 * must tell only of real transitions between empty and signed. The end of a stroke is a separate
 * report that comes for each stroke, whether or not the state changed.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/SignatureView.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

struct PadEvents : SignatureViewDelegate {
    // Holds the view's state as read during each report, so the list gives the transitions in
    // order and shows that the state is already updated when the delegate is called.
    QList<bool> changes;
    int ends = 0;
    void signatureViewHasSignatureDidChanged(SignatureView* view) override { changes << view->hasSignature(); }
    void signatureViewDidEndEditing(SignatureView*) override { ++ends; }
};

// Counts the pixels that are not fully transparent, which measures the ink only as long as the
// image's background is transparent. Data that is no PNG gives -1, so a check for a minimum fails
// on it.
int inkedPixels(const QByteArray& png)
{
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return -1;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

using SignatureViewTest = ControlsTest;

TEST_F(SignatureViewTest, PngDataExistsOnlyOnceAStrokeIsDrawn)
{
    auto* pad = newFromXib<SignatureView>();
    pad->setParent(window.get());
    pad->setGeometry(10, 10, 300, 150);
    pad->show();
    PadEvents events;
    pad->setSignatureViewDelegate(&events);
    QSignalSpy changed(pad, &SignatureView::hasSignatureChanged);

    EXPECT_FALSE(pad->hasSignature());
    EXPECT_TRUE(pad->pngData().isEmpty());

    // A right-button press draws nothing.
    QTest::mouseClick(pad, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_FALSE(pad->hasSignature());

    // One stroke from press to release: the moves between add points, yet the whole gives one
    // change and one end.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(pad, QPoint(120, 80));
    QTest::mouseMove(pad, QPoint(220, 40));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(260, 100));

    EXPECT_TRUE(pad->hasSignature());
    const QByteArray png = pad->pngData();
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_GT(inkedPixels(png), 100); // a line, not a dot
    EXPECT_EQ(pad->signatureImageData(), png);
    EXPECT_EQ(events.changes, QList<bool>{true});
    EXPECT_EQ(events.ends, 1);

    // A second stroke changes nothing about having a signature.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(50, 120));
    EXPECT_EQ(events.changes, QList<bool>{true});
    EXPECT_EQ(events.ends, 2);

    pad->clear();
    EXPECT_FALSE(pad->hasSignature());
    EXPECT_TRUE(pad->pngData().isEmpty());
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(events.changes, (QList<bool>{true, false}));
    EXPECT_EQ(events.ends, 2); // clearing ends no stroke
    // Stops the test if a report is missing, since reading entry 1 below would be out of range.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(1).at(0).toBool());

    pad->clear(); // nothing to clear: no report
    EXPECT_EQ(events.changes.size(), 2);
}

} // namespace
