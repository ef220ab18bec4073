/*
 * Exercises the overlay that carries a presented view controller: how its panel is sized and
 * placed, which input it holds back and how it ends. A test presents a fresh controller in the
 * fixture's window, reads the panel's geometry or sends mouse and key events, and then dismisses
 * it. Dismissal tells the listeners at once, while the container itself is destroyed later through
 * the event loop, so tests process events before they expect it to be gone. The progress cover is
 * tested in the same way at the end.
 */
#include "UiTestSupport.h"

#include "support/KeyboardTyping.h"
#include "ui/XLNProgressHUD.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

using TopContainerTest = UiTest;

TEST_F(TopContainerTest, DismissalReachesEveryListenerOnceWithReturnedObject)
{
    auto* vc = newFromXib<XLNViewController>();
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(vc, 1, window.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(vc->topContainerViewController(), container);
    EXPECT_EQ(container->containerXLNViewController(), vc);
    EXPECT_TRUE(container->isVisible());
    DismissRecorder a, b;
    container->addDelegate(&a);
    container->addDelegate(&b);
    container->addDelegate(&a); // once is enough
    QPointer<TopContainerViewController> guard(container);

    // The first call settles the result. The second still reaches a living object, because no
    // events have been processed yet, but it finds the container dismissed: both counts stay at 1
    // and the returned object stays "picked".
    container->dismissWithReturnedObject(QStringLiteral("picked"));
    container->dismissWithReturnedObject(QStringLiteral("again"));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.container, container);
    EXPECT_EQ(a.vc, vc);
    EXPECT_EQ(a.returned.toString(), QStringLiteral("picked"));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
}

// A listener that is a QObject and goes away before the dismissal is not called.
class ObjectListener : public QObject, public DismissRecorder {};

TEST_F(TopContainerTest, DestroyedListenerIsSkipped)
{
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNViewController>(), 0,
                                                                          window.get());
    auto* gone = new ObjectListener;
    container->addDelegate(gone);
    // Deleted while still registered, with no call to take it off the list. A container that kept
    // a bare pointer would call into freed memory at the dismissal below, and the listener added
    // afterwards must still get its call.
    delete gone;
    DismissRecorder alive;
    container->addDelegate(&alive);
    container->dismissWithReturnedObject(1);
    EXPECT_EQ(alive.calls, 1);
}

// The window size is passed in as an argument, so no fixture is needed. The suite has a name of
// its own because GoogleTest does not let TEST and TEST_F share one.
TEST(TopContainerSizes, SizeCodesAreFractionsOfTheWindowWithTheClassicSizesAt1024x768)
{
    struct Case {
        int code;
        QSize at1024;
    };
    // Take code 7: it is 1024 wide in a window 1024 wide, so at 1920 it must be wider than 1024
    // but no wider than 1920, and at 800 it must come down to 800 or less.
    const Case cases[] = {{0, {480, 560}}, {1, {640, 560}}, {2, {880, 700}}, {5, {520, 688}}, {7, {1024, 476}}};
    for (const Case& c : cases) {
        EXPECT_EQ(TopContainerViewController::sizeForSizeCode(c.code, {1024, 768}), c.at1024) << "code " << c.code;
        // A larger screen gives a larger popup in both directions, still inside the window.
        const QSize big = TopContainerViewController::sizeForSizeCode(c.code, {1920, 1080});
        EXPECT_GT(big.width(), c.at1024.width()) << "code " << c.code;
        EXPECT_GT(big.height(), c.at1024.height()) << "code " << c.code;
        EXPECT_LE(big.width(), 1920);
        EXPECT_LE(big.height(), 1080);
        // A small window still holds it.
        const QSize small = TopContainerViewController::sizeForSizeCode(c.code, {800, 600});
        EXPECT_LE(small.width(), 800);
        EXPECT_LE(small.height(), 600);
    }
}

TEST_F(TopContainerTest, SizeCodesFitTheWindowAndBottomSheetSitsAtTheBottom)
{
    for (int code : {0, 1, 2, 4, 5, 7}) {
        auto* container = TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNViewController>(), code,
                                                                              window.get());
        // The geometry is read straight after presenting, with no events processed in between, so
        // the panel has to be laid out by the time the call returns.
        const QRect panel = container->panel()->geometry();
        EXPECT_TRUE(window->rect().contains(panel)) << "code " << code;
        EXPECT_GE(panel.height(), XLNMinimumTouchSize);
        container->dismissWithReturnedObject({});
    }
    auto* sheet = TopContainerViewController::presentFromBottomVCWithSizeFromVC(newFromXib<XLNViewController>(), 7,
                                                                                window.get());
    const QRect panel = sheet->panel()->geometry();
    // QRect::bottom() is the last row inside a rectangle, for the window as for the panel, so
    // equal values mean that no gap is left.
    EXPECT_EQ(panel.bottom(), window->rect().bottom());
    EXPECT_EQ(panel.width(), window->width());
    sheet->dismissWithReturnedObject({});
    // A narrower sheet from the bottom (a signature) stands off the window's edge, its frame seen whole.
    for (const QSize& size : {QSize(1024, 768), QSize(1920, 1080)}) {
        // The window is resized before the sheet is presented, so the sheet is measured against
        // the new size.
        window->resize(size);
        auto* small = TopContainerViewController::presentFromBottomVCWithSizeFromVC(newFromXib<XLNViewController>(),
                                                                                     TopContainerViewController::Small,
                                                                                     window.get());
        const QRect lifted = small->panel()->geometry();
        EXPECT_LT(lifted.width(), window->width());
        // Both values are last rows, so their difference is the true gap. In a window 768 high the
        // last row is 767, and the panel has to end at 751.
        EXPECT_EQ(window->rect().bottom() - lifted.bottom(), 16) << size.width();
        EXPECT_TRUE(window->rect().contains(lifted));
        small->dismissWithReturnedObject({});
    }
    window->resize(1024, 768);

    // Smaller window: even the large sizes stay inside it.
    window->resize(800, 600);
    // Code 2 measures 880x700 at 1024x768, so a window of 800x600 is too small for it in both
    // directions and the panel has to be cut down.
    auto* big = TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNViewController>(), 2, window.get());
    EXPECT_TRUE(window->rect().contains(big->panel()->geometry()));
    big->dismissWithReturnedObject({});
}

// The overlay draws the frame around the panel: when the screen inside shrinks (a shift ended, a box gone),
// the frame is drawn again where the panel now is and the old one is painted over, not left around it.
TEST_F(TopContainerTest, APanelThatShrinksLeavesNoFrameBehind)
{
    auto* vc = newFromXib<XLNViewController>();
    // The content's minimum height reaches the panel through a layout. One is added only if the
    // view has none, because a QWidget holds a single layout and Qt refuses a second.
    if (!vc->view()->layout())
        new QVBoxLayout(vc->view());
    auto* content = new QWidget(vc->view());
    content->setMinimumHeight(window->height());
    vc->view()->layout()->addWidget(content);
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::NarrowTall,
                                                                          window.get());
    // Flushes the first layout and painting before the recorder is installed. Otherwise the
    // recorded region could already hold the old frame, and the check would prove nothing.
    GuiTestApplication::processEvents();
    const QRect tall = container->panel()->geometry();

    // Adds up the regions of the paint events sent to the container itself; its children's events
    // do not come through this filter. Returning false lets the container go on and paint.
    struct PaintedRegion : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    container->installEventFilter(&recorder);
    content->setMinimumHeight(10);
    // Two rounds, because handling the first can post more events: the new minimum height posts a
    // layout request, and the panel's new geometry then asks for a repaint.
    GuiTestApplication::processEvents();
    GuiTestApplication::processEvents();
    const QRect shrunk = container->panel()->geometry();
    ASSERT_LT(shrunk.height(), tall.height()) << "the panel follows its screen";
    // The old frame's four sides: a one-pixel outline just outside the old panel.
    const QRect frame = tall.adjusted(-1, -1, 1, 1);
    // For a panel at (312, 40) of 400x600 the outline starts at (311, 39) and measures 402x602, so
    // its right side is column 712 and its bottom side row 640. Subtracting the painted region
    // leaves the pixels that were not redrawn, so an empty rest means the whole side was covered.
    for (const QRect& side : {QRect(frame.left(), frame.top(), frame.width(), 1),
                              QRect(frame.left(), frame.bottom(), frame.width(), 1),
                              QRect(frame.left(), frame.top(), 1, frame.height()),
                              QRect(frame.right(), frame.top(), 1, frame.height())})
        EXPECT_TRUE(QRegion(side).subtracted(recorder.painted).isEmpty())
            << "not painted over: " << side.x() << "," << side.y() << " " << side.width() << "x" << side.height();
    container->removeEventFilter(&recorder);
    container->dismissWithReturnedObject({});
}

TEST_F(TopContainerTest, CustomInsetsLeaveFreeSidesToTheKit)
{
    // A side given this value is left free and the others are pinned; QMargins takes them as left,
    // top, right, bottom. The first panel is pinned only at the bottom, the second on every side
    // but the bottom.
    const int free = TopContainerViewController::FreeInset;
    auto* container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        newFromXib<XLNViewController>(), false, window.get(), true, QSize(400, 300), QMargins(free, free, free, 350));
    const QRect panel = container->panel()->geometry();
    EXPECT_EQ(panel.size(), QSize(400, 300));
    // y plus height is the first row below the panel, so this is the exact distance. In a window
    // 768 high the panel starts at 768 - 350 - 300 = 118, and 768 - 418 gives back 350.
    EXPECT_EQ(window->height() - (panel.y() + panel.height()), 350);
    EXPECT_EQ(panel.x(), (window->width() - 400) / 2);
    container->dismissWithReturnedObject({});

    auto* pinned = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        newFromXib<XLNViewController>(), true, window.get(), true, QSize(400, 300), QMargins(20, 30, 40, free));
    // Pinned on the left and the right, the panel gives up the 400 it asked for: in a window 1024
    // wide it takes 1024 - 20 - 40 = 964. The bottom is free, so the height stays 300.
    EXPECT_EQ(pinned->panel()->geometry(), QRect(20, 30, window->width() - 60, 300));
    // The progress variant covers the screen until it is hidden.
    EXPECT_NE(XLNProgressHUD::HUDForView(pinned->containerXLNViewController()), nullptr);
    pinned->dismissWithReturnedObject({});
}

TEST_F(TopContainerTest, PresentedChainAndTapsUnderTheOverlay)
{
    // The base fills the window and carries a button in its corner. That button is the probe for
    // the whole test: its click count shows what gets past the sheets above it.
    auto* base = newFromXib<XLNViewController>();
    base->setParent(window.get());
    base->setGeometry(window->rect());
    auto* button = new QPushButton(QStringLiteral("under"), base->view());
    button->setGeometry(0, 0, 100, 60);
    base->show();
    QSignalSpy clicked(button, &QPushButton::clicked);

    auto* first = newFromXib<XLNViewController>();
    QPointer<TopContainerViewController> c1 = TopContainerViewController::presentVCWithSizeFromVC(first, 1, base);
    auto* second = newFromXib<XLNViewController>();
    QPointer<TopContainerViewController> c2 = TopContainerViewController::presentVCWithSizeFromVC(second, 0, base);
    // The second goes over the first, not beside it.
    EXPECT_EQ(base->presentedViewController(), first);
    EXPECT_EQ(first->presentedViewController(), second);
    EXPECT_EQ(base->topMostPresentedViewController(), second);

    // A tap on the overlay closes the top sheet (nothing is lost on a plain screen) and reaches nothing under
    // it; the sheet below stays.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), QPoint(10, 10)));
    // The click went to the native window, so Qt itself chose the widget under the point, as with
    // a real tap. Sent to the button directly, it would have gone past the overlay.
    EXPECT_EQ(clicked.count(), 0);
    // The container is deleted through the event loop, so the test keeps the loop running until
    // the guard turns null. The long limit costs nothing when it goes quickly, as the wait ends at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c2.isNull(); }, 60000));
    ASSERT_FALSE(c1.isNull());
    EXPECT_EQ(base->topMostPresentedViewController(), first);
    // Nor does a hardware keyboard reach it.
    button->setFocus();
    // The key is sent straight to the button, so being covered is no protection: the key must be
    // stopped before the button handles it. Space is the key that clicks a focused QPushButton.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);
    c1->dismissWithReturnedObject({});
    // The chain is already open again here, before any events are processed and the container is
    // destroyed.
    EXPECT_EQ(base->presentedViewController(), nullptr);
    GuiTestApplication::processEvents();
    // With both sheets gone the same click at the same point gets through, which shows that the
    // earlier one was held back and did not simply miss the button.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), QPoint(10, 10)));
    EXPECT_EQ(clicked.count(), 1);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

// Shift, Ctrl and the other keys a field does not take travel up to the widgets under the popup; the
// guard must stop them without taking the focus out of the field.
TEST_F(TopContainerTest, FieldsOfAPopupTakeCapitalsTypedWithShift)
{
    auto* base = newFromXib<XLNViewController>();
    base->setParent(window.get());
    base->setGeometry(window->rect());
    base->show();
    auto* first = newFromXib<XLNViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(first, 1, base);
    auto* second = newFromXib<XLNViewController>();
    auto* line = new QLineEdit(second->view());
    auto* notes = new QPlainTextEdit(second->view());
    line->setGeometry(10, 10, 200, 48);
    notes->setGeometry(10, 70, 200, 100);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(second, 0, first);
    GuiTestApplication::processEvents();

    // The count covers the QLineEdit and the QPlainTextEdit. Checking it keeps a search that finds
    // no fields from passing without having typed anything.
    EXPECT_EQ(KeyboardTyping::expectEveryTextFieldTakesMixedCase(second), 2);
    KeyboardTyping::typeText(line, QStringLiteral("X"));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), line) << "Ctrl+A keeps the focus in the field";
}

TEST_F(TopContainerTest, PopoverClosesOnATapOutside)
{
    auto* anchor = new QPushButton(QStringLiteral("anchor"), window.get());
    anchor->setGeometry(100, 100, 120, 48);
    anchor->show();
    auto* popover = TopContainerViewController::presentPopoverVCFromViewWithSize(newFromXib<XLNViewController>(),
                                                                                 anchor, QSize(300, 200));
    // The anchor covers rows 100 to 147, so the popover has to start at row 155.
    EXPECT_EQ(popover->panel()->geometry().top(), anchor->geometry().bottom() + 8);
    DismissRecorder recorder;
    popover->addDelegate(&recorder);
    // This point is far from both the anchor and the popover. The recorder is read without
    // processing events, so the listener has to be told during the click itself.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(900, 700));
    EXPECT_EQ(recorder.calls, 1);
    // An invalid QVariant is how a listener tells a tap outside from a choice.
    EXPECT_FALSE(recorder.returned.isValid());
}

// A popover lies whole inside the window, clear of its edges, and never over its anchor, wherever the anchor
// is (a menu button at the top right, a field at the bottom) and however large the popover asks to be.
TEST_F(TopContainerTest, PopoverStaysInsideTheWindowForAnchorsAtEveryEdge)
{
    // The anchor's position is partly symbolic, since the cases run at two window sizes. A
    // negative x counts back from the right edge and a negative y from the bottom, except that y
    // -1 means centred and so cannot serve as an offset of one pixel.
    struct Case {
        const char* name;
        QRect anchor;
        QSize popover;
    };
    const QSize menu(280, 112);
    const QList<Case> cases = {
        {"top left", QRect(0, 0, 48, 48), menu},
        {"top right", QRect(-56, 8, 48, 48), menu}, // negative x: from the right edge
        {"bottom left", QRect(4, -52, 120, 48), menu},
        {"bottom right", QRect(-60, -52, 56, 48), menu},
        {"middle of the right edge", QRect(-48, -1, 48, 48), QSize(420, 420)}, // y -1: centred
        {"wider than the window", QRect(-48, 0, 48, 48), QSize(3000, 200)},
        {"taller than either side", QRect(500, -1, 100, 48), QSize(300, 2000)},
    };
    for (const QSize& windowSize : {QSize(1024, 768), QSize(1920, 1080)}) {
        window->resize(windowSize);
        GuiTestApplication::processEvents();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(windowSize.width()));
            QRect a = c.anchor;
            // At 1024 wide, x -56 becomes 968, so an anchor 48 wide ends 8 pixels short of the
            // right edge.
            if (a.x() < 0)
                a.moveLeft(windowSize.width() + a.x());
            // This value has to be tested before the other negative ones. In a window 768 high an
            // anchor 48 high is centred at 360; taken as an offset it would start at 767, nearly
            // all of it below the window.
            if (a.y() == -1)
                a.moveTop((windowSize.height() - a.height()) / 2);
            else if (a.y() < 0)
                a.moveTop(windowSize.height() + a.y());
            auto* anchor = new QPushButton(QStringLiteral("⋯"), window.get());
            anchor->setGeometry(a);
            anchor->show();
            auto* popover = TopContainerViewController::presentPopoverVCFromViewWithSize(
                newFromXib<XLNViewController>(), anchor, c.popover);
            GuiTestApplication::processEvents();
            const QRect panel = popover->panel()->geometry();
            // The allowed area leaves 8 pixels free on each side: 1008x752 at (8, 8) in a window
            // of 1024x768.
            const QRect inside = QRect(QPoint(0, 0), windowSize).adjusted(8, 8, -8, -8);
            EXPECT_TRUE(inside.contains(panel)) << panel.x() << "," << panel.y() << " " << panel.width() << "x"
                                                << panel.height();
            EXPECT_FALSE(panel.intersects(a)) << "the popover covers its anchor";
            EXPECT_GE(panel.height(), XLNMinimumTouchSize);
            // Of the sizes in the table only the menu gets in here: at 1024x768, 280 is under 512
            // and 112 under 192. The size 420x420 fails on its height at both window sizes. The
            // larger requests may be cut down, so their size is not compared.
            if (c.popover.width() < windowSize.width() / 2 && c.popover.height() < windowSize.height() / 4) {
                EXPECT_EQ(panel.size(), c.popover) << "a popover that fits keeps its size";
            }
            // The popover goes before its anchor, and the events are processed before the next
            // case, so no leftover of this round lies in the window when the next popover is
            // placed.
            popover->dismissWithReturnedObject();
            delete anchor;
            GuiTestApplication::processEvents();
        }
    }
}

TEST_F(TopContainerTest, ProgressHudCoversOneViewAndBlocksTapsUnderIt)
{
    auto* button = new QPushButton(QStringLiteral("pay"), window.get());
    button->setGeometry(10, 10, 200, 60);
    button->show();
    QSignalSpy clicked(button, &QPushButton::clicked);

    XLNProgressHUD* hud = XLNProgressHUD::showHUDAddedTo(window.get(), QStringLiteral("progressLoading"));
    // Asking again for a view that is already covered returns the same object with the new text.
    // Covers do not pile up, so a single hide is enough below.
    EXPECT_EQ(XLNProgressHUD::showHUDAddedTo(window.get(), QStringLiteral("labelPrinting")), hud);
    EXPECT_EQ(hud->statusKey(), QStringLiteral("labelPrinting"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 0);

    // The result says whether there was a cover to hide. The second call already gets false,
    // although no events have been processed since the first.
    EXPECT_TRUE(XLNProgressHUD::hideHUDForView(window.get()));
    EXPECT_FALSE(XLNProgressHUD::hideHUDForView(window.get()));
    GuiTestApplication::processEvents();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
