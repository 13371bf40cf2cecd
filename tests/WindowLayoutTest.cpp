// The window's layout, size limits, splitter, focus and keys, on the real widgets.
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"

namespace {

using LayoutTest = FormTest;

// Widths and places that follow from the client width.
struct LayoutCase {
    int clientWidth;
    int memo1Width;
    int memo2Width;
    int button6Left;
    int button7Left;
};

TEST_F(LayoutTest, ResizeRuleAtClientWidths) {
    // Below the smallest client width of a framed window only to reach 982, the client width
    // of a Windows 10 window at its smallest outer width.
    form_->SetOuterMinimumSize({});
    const LayoutCase cases[] = {
        {1014, 504, 504, 372, 511},
        {1015, 504, 505, 372, 511},
        {1600, 797, 797, 665, 804},
        {982, 488, 488, 356, 495},
    };
    ShowAt(1014);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("client width " + std::to_string(c.clientWidth));
        form_->resize(c.clientWidth, 711);
        ASSERT_EQ(form_->ClientWidth(), c.clientWidth);
        const auto* f = form_.get();
        EXPECT_EQ(f->Memo1->geometry(), QRect(0, 30, c.memo1Width, 681));
        EXPECT_EQ(f->Splitter1->geometry(), QRect(c.memo1Width, 30, 6, 681));
        EXPECT_EQ(f->Memo2->geometry(), QRect(c.memo1Width + 6, 30, c.memo2Width, 681));
        EXPECT_EQ(f->Panel2->geometry(), QRect(0, 0, c.clientWidth, 30));
        EXPECT_EQ(f->SpeedButton6->geometry(), QRect(c.button6Left, 1, 130, 28));
        EXPECT_EQ(f->SpeedButton7->geometry(), QRect(c.button7Left, 1, 130, 28));
        // The conversion buttons stay clear of both groups.
        EXPECT_GE(f->SpeedButton6->x(), f->SpeedButton5->geometry().right() + 1);
        EXPECT_LE(f->SpeedButton7->geometry().right() + 1, f->SpeedButton10->x());
    }
}

// The toolbar from left to right at the designed size.
struct ButtonCase {
    TSpeedButton* Ui_TForm1::*button;
    const char* name;
    const char16_t* caption;
    int left;
    int width;
};

TEST_F(LayoutTest, ToolbarButtonsInOrder) {
    const ButtonCase cases[] = {
        {&Ui_TForm1::SpeedButton3, "SpeedButton3", u"读取文件", 1, 74},
        {&Ui_TForm1::SpeedButton4, "SpeedButton4", u"复制文本到剪贴板", 75, 116},
        {&Ui_TForm1::SpeedButton8, "SpeedButton8", u"存入文件", 191, 74},
        {&Ui_TForm1::SpeedButton5, "SpeedButton5", u"联系作者", 265, 74},
        {&Ui_TForm1::SpeedButton6, "SpeedButton6", u"#Unicode转汉字", 372, 130},
        {&Ui_TForm1::SpeedButton7, "SpeedButton7", u"汉字转#Unicode", 511, 130},
        {&Ui_TForm1::SpeedButton10, "SpeedButton10", u"比较文件", 675, 74},
        {&Ui_TForm1::SpeedButton9, "SpeedButton9", u"读取文件", 749, 74},
        {&Ui_TForm1::SpeedButton2, "SpeedButton2", u"复制文本到剪贴板", 823, 116},
        {&Ui_TForm1::SpeedButton1, "SpeedButton1", u"存入文件", 939, 74},
    };
    ShowAt(1014);
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSpeedButton* button = form_.get()->*c.button;
        EXPECT_EQ(button->text(), QString::fromUtf16(c.caption));
        EXPECT_EQ(button->geometry(), QRect(c.left, 1, c.width, 28));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(button->text().contains(u'&'));
        const bool hasGlyph =
            c.button == &Ui_TForm1::SpeedButton6 || c.button == &Ui_TForm1::SpeedButton7;
        EXPECT_EQ(!button->Glyph().isNull(), hasGlyph);
    }
    EXPECT_TRUE(form_->SpeedButton6->GlyphRight());
    EXPECT_FALSE(form_->SpeedButton7->GlyphRight());
}

TEST_F(LayoutTest, GlyphBackgroundIsTransparentAndArrowsPointFromSourceToTarget) {
    for (auto* button : {form_->SpeedButton6, form_->SpeedButton7}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QImage glyph = button->Glyph().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(glyph.size(), QSize(24, 24));
        EXPECT_EQ(qAlpha(glyph.pixel(0, 23)), 0);
        EXPECT_EQ(qAlpha(glyph.pixel(23, 0)), 0);
        // The tip is the one opaque pixel of the middle row at the far side.
        const bool right = button == form_->SpeedButton6;
        EXPECT_GT(qAlpha(glyph.pixel(right ? 23 : 0, 11)), 0);
        EXPECT_EQ(qAlpha(glyph.pixel(right ? 23 : 0, 4)), 0);
    }
}

TEST_F(LayoutTest, WindowSettings) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Corvalen 1.2"));
    EXPECT_EQ(form_->size(), QSize(1014, 711));
    EXPECT_EQ(form_->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form_->font().pixelSize(), 11);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_EQ(pane->font().pixelSize(), 11);
        EXPECT_EQ(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(pane->Text().empty());
    }
}

TEST_F(LayoutTest, SmallestOuterSize) {
    ShowAt(1014);
    form_->resize(200, 100);
    QApplication::processEvents();
    const QSize outer = form_->frameGeometry().size();
    EXPECT_EQ(outer, QSize(998, 708)) << "client " << form_->width() << "x" << form_->height();
    // At the smallest size the rule still leaves the conversion buttons between the groups.
    EXPECT_GE(form_->SpeedButton6->x(), form_->SpeedButton5->geometry().right() + 1);
    EXPECT_LE(form_->SpeedButton7->geometry().right() + 1, form_->SpeedButton10->x());
}

TEST_F(LayoutTest, StartsMaximisedAndRestoresCentred) {
    form_->ShowMaximizedCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    EXPECT_TRUE(form_->isMaximized());
    // The resize rule ran for the maximised size.
    EXPECT_EQ(form_->Memo1->width(), (form_->ClientWidth() - 6) / 2);
    // Restoring is the window system's work; the place it restores is the designed size,
    // centred (within the frame the form assumes before the window system tells it).
    const QRect normal = form_->normalGeometry();
    EXPECT_EQ(normal.size(), QSize(1014, 711));
    const QRect available = form_->screen()->availableGeometry();
    EXPECT_NEAR(normal.center().x(), available.center().x(), 16);
    EXPECT_NEAR(normal.center().y(), available.center().y(), 39);
}

// Drags the splitter bar so that its left edge ends at barX, in the form's coordinates.
void DragSplitter(TSplitter* bar, int barX) {
    const QPoint grab(3, 100);
    const QPoint end = bar->mapFromParent(QPoint(barX, bar->y())) + grab - QPoint(0, bar->y());
    auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, (grab + end) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
}

TEST_F(LayoutTest, SplitterDragKeepsWidthsUntilNextResize) {
    ShowAt(1014);
    struct DragCase {
        int barX;
        int memo1Width;
    };
    const DragCase cases[] = {
        {300, 300},               // anywhere between the limits
        {31, 31},                 // just above the snap limit
        {30, 0},                  // at the limit the left pane closes
        {12, 0},     {200, 200},  // and opens again from closed
        {1000, 978},              // the right pane keeps 30 pixels
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE("bar dragged to " + std::to_string(c.barX));
        DragSplitter(form_->Splitter1, c.barX);
        EXPECT_EQ(form_->Memo1->width(), c.memo1Width);
        EXPECT_EQ(form_->Splitter1->x(), c.memo1Width);
        EXPECT_EQ(form_->Memo2->x(), c.memo1Width + 6);
        EXPECT_EQ(form_->Memo2->width(), 1014 - c.memo1Width - 6);
    }
    form_->resize(1100, 711);
    EXPECT_EQ(form_->Memo1->width(), 547);
    EXPECT_EQ(form_->Memo2->width(), 547);
}

TEST_F(LayoutTest, Memo1HasFocusAtStartAndTabMovesBetweenPanes) {
    ShowAt(1014);
    EXPECT_EQ(QApplication::focusWidget(), form_->Memo1);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(form_->Memo1->Text(), u"x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_->Memo2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_->Memo1);
}

TEST_F(LayoutTest, ClickingAButtonLeavesTheFocusInThePane) {
    ShowAt(1014);
    form_->Memo2->setFocus();
    QTest::mouseClick(form_->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form_->Memo2);
}

// A key pressed in a pane: does it select the pane's whole text, or type?
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* keyText;  // what the key types
    bool selectsAll;
    const char16_t* typed;  // the text after the key, when it does not select
};

TEST_F(LayoutTest, SelectAllKeys) {
    const KeyCase cases[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", true, nullptr},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "\x01", true, nullptr},
        {"Ctrl+Alt+A", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "", true, nullptr},
        {"Ctrl+keypad 1", Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, "1", true, nullptr},
        {"A", Qt::Key_A, Qt::NoModifier, "a", false, u"0123a456"},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A", false, u"0123A456"},
        {"keypad 1", Qt::Key_1, Qt::KeypadModifier, "1", false, u"01231456"},
        {"keypad End, Num Lock off", Qt::Key_End, Qt::ControlModifier | Qt::KeypadModifier, "",
         false, u"0123456"},
    };
    ShowAt(1014);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        TMemo* other = pane == form_->Memo1 ? form_->Memo2 : form_->Memo1;
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + pane->objectName().toStdString());
            other->SetText(u"other");
            other->SetSelStart(1);
            other->SetSelLength(2);
            pane->SetText(u"0123456");
            pane->setFocus();
            pane->SetSelStart(4);
            QTest::sendKeyEvent(QTest::Click, pane, c.key, QString::fromLatin1(c.keyText),
                                c.modifiers);
            if (c.selectsAll) {
                EXPECT_EQ(pane->Text(), u"0123456");
                EXPECT_EQ(pane->SelStart(), 0u);
                EXPECT_EQ(pane->SelLength(), 7u);
            } else {
                EXPECT_EQ(pane->Text(), c.typed) << Show(pane->Text());
            }
            EXPECT_EQ(other->SelStart(), 1u);
            EXPECT_EQ(other->SelLength(), 2u);
        }
    }
}

TEST_F(LayoutTest, SelectAllKeyDoesNotScroll) {
    ShowAt(1014);
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += u"line of some length to scroll sideways as well\r\n";
    TMemo* pane = form_->Memo2;
    pane->SetText(text);
    pane->setFocus();
    pane->SetSelStart(text.size() / 2);
    pane->SetSelLength(0);
    pane->horizontalScrollBar()->setValue(pane->horizontalScrollBar()->maximum());
    const int vertical = pane->verticalScrollBar()->value();
    const int horizontal = pane->horizontalScrollBar()->value();
    ASSERT_GT(vertical, 0);
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pane->SelLength(), text.size());
    EXPECT_EQ(pane->verticalScrollBar()->value(), vertical);
    EXPECT_EQ(pane->horizontalScrollBar()->value(), horizontal);
}

}  // namespace
