// The window's layout, size limits, splitter, focus and keys, on the real controls.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowTestSupport.h"

namespace {

using LayoutTest = FormTest;

// Widths and places that follow from the client width.
struct LayoutCase {
    // The client width the form is resized to. The other four fields are what the form's resize
    // rule must produce from it, with TRect read as left, top, width, height.
    int clientWidth;
    // The table fits Memo1 = (client − 6) / 2, with Memo2 taking the rest beside the 6-pixel
    // splitter. For 1015 that is 1009 / 2 = 504 and 1015 − 504 − 6 = 505, so an odd pixel goes to
    // Memo2.
    int memo1Width;
    int memo2Width;
    // In every row SpeedButton7 sits at half the width plus 4 (1014 / 2 + 4 = 511, 1600 / 2 + 4 =
    // 804). SpeedButton6 sits 139 pixels left of it: its 130-pixel width plus a 9-pixel gap.
    int button6Left;
    int button7Left;
};

TEST_F(LayoutTest, ResizeRuleAtClientWidths) {
    // Below the smallest client width of a framed window only to reach 982, the client width
    // of a Windows 10 window at its smallest outer width.
    form_->SetOuterMinimumSize(0, 0);
    // The cases run in this order on one window: one pixel wider, then much wider, then down below
    // the designed minimum.
    const LayoutCase cases[] = {
        {1014, 504, 504, 372, 511},
        {1015, 504, 505, 372, 511},
        {1600, 797, 797, 665, 804},
        {982, 488, 488, 356, 495},
    };
    ShowAt(1014);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("client width " + std::to_string(c.clientWidth));
        // The height stays 711 so only the widths change. The ASSERT ends a case early when the
        // toolkit did not give the width, since every expected rectangle derives from it.
        driver::ResizeClient(*form_, c.clientWidth, 711);
        ASSERT_EQ(form_->ClientWidth(), c.clientWidth);
        const auto* f = form_.get();
        // The panes start under the 30-pixel toolbar and take the rest of the 711-pixel height,
        // 681.
        EXPECT_EQ(f->Memo1->BoundsRect(), (TRect{0, 30, c.memo1Width, 681}));
        EXPECT_EQ(f->Splitter1->BoundsRect(), (TRect{c.memo1Width, 30, 6, 681}));
        EXPECT_EQ(f->Memo2->BoundsRect(), (TRect{c.memo1Width + 6, 30, c.memo2Width, 681}));
        EXPECT_EQ(f->Panel2->BoundsRect(), (TRect{0, 0, c.clientWidth, 30}));
        // Where the toolkit shows them.
        for (const TControl* control :
             {static_cast<const TControl*>(f->Memo1), static_cast<const TControl*>(f->Splitter1),
              static_cast<const TControl*>(f->Memo2)}) {
            // Compares the toolkit's own geometry with the form's bounds, so a rule that updated
            // only the form's model would fail here.
            EXPECT_EQ(driver::ShownBounds(*control), control->BoundsRect()) << control->Name();
        }
        EXPECT_EQ(f->SpeedButton6->BoundsRect(), (TRect{c.button6Left, 1, 130, 28}));
        EXPECT_EQ(f->SpeedButton7->BoundsRect(), (TRect{c.button7Left, 1, 130, 28}));
        // The conversion buttons stay clear of both groups.
        EXPECT_GE(f->SpeedButton6->Left(), f->SpeedButton5->BoundsRect().Right());
        // At 1014 this reads 372 ≥ 339 (SpeedButton5 ends at 265 + 74) and 511 + 130 = 641 ≤ 675.
        EXPECT_LE(f->SpeedButton7->BoundsRect().Right(), f->SpeedButton10->Left());
    }
}

// The toolbar from left to right at the designed size.
struct ButtonCase {
    // A pointer to the TForm1 field that holds the button, so one row both finds the button and
    // identifies it for the glyph check below.
    TSpeedButton* TForm1::*button;
    const char* name;
    const char16_t* caption;
    int left;
    int width;
};

TEST_F(LayoutTest, ToolbarButtonsInOrder) {
    // Lefts chain without gaps inside each group: 1 + 74 = 75, 75 + 116 = 191, and on until
    // SpeedButton5 ends at 339. The right group runs from 675 to 939 + 74 = 1013, one pixel inside
    // the 1014 client width, just as top 1 and height 28 sit inside the 30-pixel toolbar.
    const ButtonCase cases[] = {
        {&TForm1::SpeedButton3, "SpeedButton3", u"读取文件", 1, 74},
        {&TForm1::SpeedButton4, "SpeedButton4", u"复制文本到剪贴板", 75, 116},
        {&TForm1::SpeedButton8, "SpeedButton8", u"存入文件", 191, 74},
        {&TForm1::SpeedButton5, "SpeedButton5", u"联系作者", 265, 74},
        {&TForm1::SpeedButton6, "SpeedButton6", u"#Unicode转汉字", 372, 130},
        {&TForm1::SpeedButton7, "SpeedButton7", u"汉字转#Unicode", 511, 130},
        {&TForm1::SpeedButton10, "SpeedButton10", u"比较文件", 675, 74},
        {&TForm1::SpeedButton9, "SpeedButton9", u"读取文件", 749, 74},
        {&TForm1::SpeedButton2, "SpeedButton2", u"复制文本到剪贴板", 823, 116},
        {&TForm1::SpeedButton1, "SpeedButton1", u"存入文件", 939, 74},
    };
    ShowAt(1014);
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ->* applies the member pointer to the form to read that field.
        const TSpeedButton* button = form_.get()->*c.button;
        EXPECT_EQ(button->Name(), c.name);
        EXPECT_EQ(button->Caption(), c.caption);
        EXPECT_EQ(button->BoundsRect(), (TRect{c.left, 1, c.width, 28}));
        EXPECT_EQ(button->Parent(), form_->Panel2);
        // Only the two conversion buttons are expected to carry a glyph; every other row requires
        // Glyph() to be null.
        const bool hasGlyph =
            c.button == &TForm1::SpeedButton6 || c.button == &TForm1::SpeedButton7;
        EXPECT_EQ(button->Glyph() != nullptr, hasGlyph);
        // At the designed density the glyph is shown as drawn, not the double-size one shrunk.
        if (hasGlyph && form_->PixelsPerInch() == kDesignPixelsPerInch) {
            // Comparing pixel data rather than pointers tells an unscaled glyph from a resampled
            // one. At other densities the check is skipped, since scaling is then expected.
            EXPECT_EQ(button->ShownGlyph()->Pixels, button->Glyph()->Pixels);
        }
    }
    // SpeedButton6 puts its glyph on the right; SpeedButton7 does not.
    EXPECT_TRUE(form_->SpeedButton6->GlyphRight());
    EXPECT_FALSE(form_->SpeedButton7->GlyphRight());
}

// There is no ShowAt call here, so these values are read before this test shows or resizes the
// window.
TEST_F(LayoutTest, WindowSettings) {
    EXPECT_EQ(form_->Caption(), u"Corvalen 1.2");
    EXPECT_EQ(form_->ClientWidth(), 1014);
    EXPECT_EQ(form_->ClientHeight(), 711);
    EXPECT_EQ(form_->Font(), (TFont{u"Tahoma", -11}));
    // These limits are outer sizes, frame included, as SmallestOuterSize confirms through
    // OuterRect; they are not client sizes.
    EXPECT_EQ(form_->MinWidth(), 998);
    EXPECT_EQ(form_->MinHeight(), 708);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        SCOPED_TRACE(pane->Name());
        EXPECT_EQ(pane->Font(), (TFont{u"Tahoma", -11}));
        EXPECT_TRUE(pane->Text().empty());
    }
    // Only the two panes are in the tab order, Memo1 first, matching the focus moves the Tab test
    // checks.
    EXPECT_EQ(form_->TabOrder(), (std::vector<TMemo*>{form_->Memo1, form_->Memo2}));
    EXPECT_TRUE(form_->OpenDialog1->FileName.empty());
}

// The side groups fill the toolbar inside its bevel; the conversion buttons between them stand
// at the same top with the same height (at every display scale: this runs at each).
TEST_F(LayoutTest, AllToolbarButtonsShareOneTopAndHeight) {
    ShowAt(1014);
    ExpectToolbarInOneRow(*form_);
}

TEST_F(LayoutTest, SmallestOuterSize) {
    ShowAt(1014);
    // 200 × 100 is far below the limits, so the window must stop at the minimum rather than at the
    // requested client size. The client sizes are printed on failure to show what the toolkit
    // gave.
    driver::ResizeClient(*form_, 200, 100);
    const TRect outer = driver::OuterRect(*form_);
    EXPECT_EQ(outer.Width, 998) << "client " << form_->ClientWidth();
    EXPECT_EQ(outer.Height, 708) << "client " << form_->ClientHeight();
    // At the smallest size the rule still leaves the conversion buttons between the groups.
    EXPECT_GE(form_->SpeedButton6->Left(), form_->SpeedButton5->BoundsRect().Right());
    EXPECT_LE(form_->SpeedButton7->BoundsRect().Right(), form_->SpeedButton10->Left());

    // Another limit, set later, holds in both directions.
    form_->SetOuterMinimumSize(600, 400);
    EXPECT_EQ(form_->MinWidth(), 600);
    EXPECT_EQ(form_->MinHeight(), 400);
    driver::ResizeClient(*form_, 200, 100);
    const TRect smaller = driver::OuterRect(*form_);
    EXPECT_EQ(smaller.Width, 600) << "client " << form_->ClientWidth();
    EXPECT_EQ(smaller.Height, 400) << "client " << form_->ClientHeight();
}

TEST_F(LayoutTest, StartsMaximisedWithTheRuleApplied) {
    form_->Show();
    // Maximising may take several event passes to land. The loop waits for it but gives up after
    // 100 passes, so a window that never maximises fails the EXPECT instead of hanging.
    for (int i = 0; i < 100 && !form_->Window().IsMaximized(); ++i)
        driver::ProcessEvents();
    EXPECT_TRUE(form_->Window().IsMaximized());
    // The resize rule ran for the maximised size.
    EXPECT_GT(form_->ClientWidth(), 0);
    // The same rule as the layout table, checked against whatever size the maximised window got
    // rather than a fixed width.
    EXPECT_EQ(form_->Memo1->Width(), (form_->ClientWidth() - 6) / 2);
    EXPECT_EQ(form_->SpeedButton7->Left(), form_->Panel2->ClientWidth() / 2 + 4);
}

TEST_F(LayoutTest, SplitterDragKeepsWidthsUntilNextResize) {
    ShowAt(1014);
    struct DragCase {
        int barX;
        int memo1Width;
    };
    // The cases run in order on one window, so each drag starts from where the previous one left
    // the bar. That is what makes the {12, 0} and {200, 200} rows start from a closed pane.
    const DragCase cases[] = {
        {300, 300},               // anywhere between the limits
        {31, 31},                 // just above the snap limit
        {30, 0},                  // at the limit the left pane closes
        {12, 0},     {200, 200},  // and opens again from closed
        {1000, 978},              // the right pane keeps 30 pixels
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE("bar dragged to " + std::to_string(c.barX));
        driver::DragSplitter(*form_->Splitter1, c.barX);
        EXPECT_EQ(form_->Memo1->Width(), c.memo1Width);
        EXPECT_EQ(form_->Splitter1->Left(), c.memo1Width);
        EXPECT_EQ(form_->Memo2->Left(), c.memo1Width + 6);
        // Memo2 takes what Memo1 and the 6-pixel bar leave. With the bar dragged to 1000, Memo1 is
        // held at 978, so 1014 − 978 − 6 = 30 remains.
        EXPECT_EQ(form_->Memo2->Width(), 1014 - c.memo1Width - 6);
    }
    // A resize reapplies the halving rule and discards the dragged width: (1100 − 6) / 2 = 547,
    // and 1100 − 547 − 6 = 547.
    driver::ResizeClient(*form_, 1100, 711);
    EXPECT_EQ(form_->Memo1->Width(), 547);
    EXPECT_EQ(form_->Memo2->Width(), 547);
}

TEST_F(LayoutTest, Memo1HasFocusAtStartAndTabMovesBetweenPanes) {
    ShowAt(1014);
    // Checked right after ShowAt with no SetFocus, so the starting focus comes from the form
    // itself.
    EXPECT_EQ(driver::FocusedHandle(), form_->Memo1->Handle());
    driver::TypeText(*form_->Memo1, u"x");
    EXPECT_EQ(form_->Memo1->Text(), u"x");
    // 9 is the Tab key's virtual-key code, sent to the focused pane with no modifiers.
    driver::PressKey(*form_->Memo1, 9, TShiftState());
    EXPECT_EQ(driver::FocusedHandle(), form_->Memo2->Handle());
    driver::PressKey(*form_->Memo2, 9, TShiftState());
    EXPECT_EQ(driver::FocusedHandle(), form_->Memo1->Handle());
    EXPECT_EQ(form_->Memo1->Text(), u"x") << "Tab moves the focus and types nothing";
    EXPECT_EQ(form_->Memo2->Text(), u"");
}

// Speed buttons must not take the focus: after the real click, the keyboard focus is still in
// Memo2, where it was set just before.
TEST_F(LayoutTest, ClickingAButtonLeavesTheFocusInThePane) {
    ShowAt(1014);
    form_->Memo2->SetFocus();
    driver::Click(*form_->SpeedButton6);
    EXPECT_EQ(driver::FocusedHandle(), form_->Memo2->Handle());
}

// A key pressed in a pane: does it select the pane's whole text, or type?
struct KeyCase {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    bool selectsAll;
    const char16_t* typed;  // the text after the key, when it does not select
};

TEST_F(LayoutTest, SelectAllKeys) {
    // The keys are virtual-key codes as the names say: 65 is A, 97 keypad 1, 35 End. Only the Ctrl
    // rows with A or keypad 1 select. The Ctrl+End row expects nothing typed and the text
    // unchanged.
    const KeyCase cases[] = {
        {"Ctrl+A", 65, ssCtrl, true, nullptr},
        {"Ctrl+Shift+A", 65, ssCtrl | ssShift, true, nullptr},
        {"Ctrl+Alt+A", 65, ssCtrl | ssAlt, true, nullptr},
        {"Ctrl+keypad 1", 97, ssCtrl, true, nullptr},
        {"A", 65, TShiftState(), false, u"0123a456"},
        {"Shift+A", 65, ssShift, false, u"0123A456"},
        {"keypad 1", 97, TShiftState(), false, u"01231456"},
        {"keypad End, Num Lock off", 35, ssCtrl, false, u"0123456"},
    };
    ShowAt(1014);
    for (TMemo* pane : {form_->Memo1, form_->Memo2}) {
        TMemo* other = pane == form_->Memo1 ? form_->Memo2 : form_->Memo1;
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + pane->Name());
            // Every case resets both panes, so no case sees the previous one's typing or
            // selection. The other pane gets a selection from 1, two long, to show that the key
            // touches only the focused pane.
            other->SetText(u"other");
            other->SetSelStart(1);
            other->SetSelLength(2);
            pane->SetText(u"0123456");
            pane->SetFocus();
            // The caret is at 4 in "0123456", so a typed key lands between 3 and 4. A gives
            // "0123a456", Shift+A "0123A456" and keypad 1 "01231456".
            pane->SetSelStart(4);
            driver::PressKey(*pane, c.key, c.shift);
            if (c.selectsAll) {
                EXPECT_EQ(pane->Text(), u"0123456");
                EXPECT_EQ(pane->SelStart(), 0u);
                EXPECT_EQ(pane->SelLength(), 7u);
            } else {
                EXPECT_EQ(pane->Text(), c.typed) << Show(pane->Text());
            }
            // The other pane's selection stays at 1 and 2 whatever the key did, through both
            // panes' turns.
            EXPECT_EQ(other->SelStart(), 1u);
            EXPECT_EQ(other->SelLength(), 2u);
        }
    }
}

TEST_F(LayoutTest, SelectAllKeyDoesNotScroll) {
    ShowAt(1014);
    // 400 repeated lines give the pane something to scroll both ways.
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += u"line of some length to scroll sideways as well\r\n";
    TMemo* pane = form_->Memo2;
    pane->SetText(text);
    pane->SetFocus();
    // Puts the caret in the middle of the text with no selection. This is expected to bring the
    // middle into view, which the ASSERT below relies on.
    pane->SetSelStart(text.size() / 2);
    pane->SetSelLength(0);
    driver::ScrollToRightEnd(*pane);
    const int vertical = driver::FirstVisibleLine(*pane);
    const int horizontal = driver::HorizontalScroll(*pane);
    // Guards the premise: if the view were still at the top, an unchanged first line after Ctrl+A
    // would prove nothing.
    ASSERT_GT(vertical, 0);
    driver::PressKey(*pane, 65, ssCtrl);
    // The selection must cover the whole text, text.size() code units, while both scroll positions
    // stay as captured.
    EXPECT_EQ(pane->SelLength(), text.size());
    EXPECT_EQ(driver::FirstVisibleLine(*pane), vertical);
    EXPECT_EQ(driver::HorizontalScroll(*pane), horizontal);
}

// A form of its own description, with a field of two classes and a handler of each kind.
class DescribedForm : public TForm {
  public:
    // Binds the description's objects to the fields by name (Pane, Button) and its handler names
    // to the two methods. Clicked has the sender-only shape and KeyPressed the key shape; ReadForm
    // checks the shape when an event names them, as the failure cases show.
    void Read(std::string_view description) {
        ReadForm(description, {Field("Pane", pane), Field("Button", button)},
                 {Handler("Clicked", this, &DescribedForm::Clicked),
                  Handler("KeyPressed", this, &DescribedForm::KeyPressed)});
    }
    void Clicked(TObject*) { ++clicks; }
    void KeyPressed(TObject*, std::uint16_t&, TShiftState) { ++keys; }

    TMemo* pane = nullptr;
    TSpeedButton* button = nullptr;
    // Counters bumped by the handlers, so the tests can see which bindings fired.
    int clicks = 0;
    int keys = 0;
};

TEST(FormReading, BuildsAndBindsWhatTheDescriptionSays) {
    DescribedForm form;
    form.Read(R"(object Form: TDescribedForm
  Caption = 'Described'
  ClientWidth = 300
  ClientHeight = 200
  Constraints.MinWidth = 250
  Constraints.MinHeight = 150
  Font.Name = 'Arial'
  Font.Height = -13
  Position = poScreenCenter
  WindowState = wsMaximized
  PixelsPerInch = 96
  OldCreateOrder = False
  TextHeight = 13
  OnResize = Clicked
  object Pane: TMemo
    Left = 10
    Top = 20
    Width = 100
    Height = 50
    TabOrder = 2
    AccessibleName = 'left'
    ScrollBars = ssBoth
    OnKeyDown = KeyPressed
  end
  object Other: TMemo
    TabOrder = 1
    Font.Height = -20
  end
  object Button: TSpeedButton
    Caption = 'Go'
    OnClick = Clicked
  end
  object Dialog: TOpenDialog
    Left = 8
    Top = 8
  end
end
)");
    EXPECT_EQ(form.Caption(), u"Described");
    // The client size and the pane's bounds are scaled to the display density, while the
    // Constraints minimum sizes are compared unscaled.
    EXPECT_EQ(form.ClientWidth(), form.Scaled(300));
    EXPECT_EQ(form.ClientHeight(), form.Scaled(200));
    EXPECT_EQ(form.MinWidth(), 250);
    EXPECT_EQ(form.MinHeight(), 150);
    EXPECT_EQ(form.Font(), (TFont{u"Arial", -13}));
    ASSERT_NE(form.pane, nullptr);
    ASSERT_NE(form.button, nullptr);
    EXPECT_EQ(form.pane->Name(), "Pane");
    EXPECT_EQ(form.pane->BoundsRect(),
              (TRect{form.Scaled(10), form.Scaled(20), form.Scaled(100), form.Scaled(50)}));
    // Pane gives no font, so it takes the form's Arial -13. Other, below, overrides only the
    // height and keeps the name.
    EXPECT_EQ(form.pane->Font(), (TFont{u"Arial", -13})) << "the form's font";
    // Three controls: Pane, Other and Button, in written order. The TOpenDialog is not counted
    // among them.
    ASSERT_EQ(form.Controls().size(), 3u);
    TControl& other = *form.Controls()[1];
    EXPECT_EQ(other.Font(), (TFont{u"Arial", -20})) << "the form's font, its own height";
    // TabOrder 1 on Other and 2 on Pane put Other first, whatever the written order.
    EXPECT_EQ(form.TabOrder(), (std::vector<TMemo*>{static_cast<TMemo*>(&other), form.pane}));
    EXPECT_EQ(form.button->Caption(), u"Go");

    // Click reaches Clicked through OnClick. OnResize is then called directly with the form as
    // sender and, being bound to Clicked too, bumps the same counter to 2.
    form.button->Click();
    EXPECT_EQ(form.clicks, 1);
    ASSERT_TRUE(form.OnResize);
    form.OnResize(&form);
    EXPECT_EQ(form.clicks, 2);
    // The handler takes the key by reference, so it needs a named variable rather than the
    // constant itself.
    std::uint16_t key = kVirtualKeyF;
    ASSERT_TRUE(form.pane->OnKeyDown);
    form.pane->OnKeyDown(form.pane, key, TShiftState());
    EXPECT_EQ(form.keys, 1);
}

// Aligned children take their sides in the order top, bottom, left, right, the rest to the
// client-aligned one; along a side the one nearer its edge first, whatever the order written in.
// What the area cannot hold comes out empty.
TEST(FormReading, AlignedChildrenFillTheirSidesInOrder) {
    DescribedForm form;
    form.Read(R"(object Form: TDescribedForm
  ClientWidth = 400
  ClientHeight = 300
  object Client: TMemo
    Left = 100
    Top = 100
    Width = 10
    Height = 10
    Align = alClient
  end
  object Right2: TPanel
    Left = 360
    Width = 10
    Align = alRight
  end
  object Right1: TPanel
    Left = 370
    Width = 30
    Align = alRight
  end
  object Left2: TPanel
    Left = 30
    Width = 15
    Align = alLeft
  end
  object Left1: TPanel
    Left = 0
    Width = 30
    Align = alLeft
  end
  object Bottom2: TPanel
    Top = 270
    Height = 10
    Align = alBottom
  end
  object Bottom1: TPanel
    Top = 280
    Height = 20
    Align = alBottom
  end
  object Top2: TPanel
    Top = 20
    Height = 10
    Align = alTop
  end
  object Top1: TPanel
    Top = 0
    Height = 20
    Align = alTop
  end
  object Pane: TMemo
    Left = 3
    Top = 4
    Width = 5
    Height = 6
  end
  object Button: TSpeedButton
  end
end
)");
    // The expected rectangles are the written numbers unscaled, valid only at 96 pixels per inch;
    // at any other density the test is skipped, not failed.
    if (form.PixelsPerInch() != kDesignPixelsPerInch) GTEST_SKIP() << "laid out at 96 only";
    // A snapshot of each control's bounds by name, taken after each resize.
    const auto bounds = [&form] {
        std::map<std::string, TRect> placed;
        for (const auto& control : form.Controls())
            placed[control->Name()] = control->BoundsRect();
        return placed;
    };
    // At 400 × 300 the tops take 0–20 and 20–30, and the bottoms 280–300 then 270–280, leaving 240
    // rows from 30. The lefts take 0–30 and 30–45, the rights 370–400 then 360–370, and Client
    // gets the 315 × 240 between them. Pane has no Align and keeps its own rectangle; Button gives
    // none, so all zeros.
    const struct {
        int width, height;
        std::map<std::string, TRect> placed;
    } sizes[] = {
        {400,
         300,
         {{"Top1", {0, 0, 400, 20}},
          {"Top2", {0, 20, 400, 10}},
          {"Bottom1", {0, 280, 400, 20}},
          {"Bottom2", {0, 270, 400, 10}},
          {"Left1", {0, 30, 30, 240}},
          {"Left2", {30, 30, 15, 240}},
          {"Right1", {370, 30, 30, 240}},
          {"Right2", {360, 30, 10, 240}},
          {"Client", {45, 30, 315, 240}},
          {"Pane", {3, 4, 5, 6}},
          {"Button", {0, 0, 0, 0}}}},
        {500,
         400,
         {{"Top1", {0, 0, 500, 20}},
          {"Top2", {0, 20, 500, 10}},
          {"Bottom1", {0, 380, 500, 20}},
          {"Bottom2", {0, 370, 500, 10}},
          {"Left1", {0, 30, 30, 340}},
          {"Left2", {30, 30, 15, 340}},
          {"Right1", {470, 30, 30, 340}},
          {"Right2", {460, 30, 10, 340}},
          {"Client", {45, 30, 415, 340}},
          {"Pane", {3, 4, 5, 6}},
          {"Button", {0, 0, 0, 0}}}},
        {40,
         25,
         {{"Top1", {0, 0, 40, 20}},
          {"Top2", {0, 20, 40, 10}},
          {"Bottom1", {0, 5, 40, 20}},
          {"Bottom2", {0, -5, 40, 10}},
          {"Left1", {0, 30, 30, 0}},
          {"Left2", {30, 30, 15, 0}},
          {"Right1", {10, 30, 30, 0}},
          {"Right2", {0, 30, 10, 0}},
          {"Client", {45, 30, 0, 0}},
          {"Pane", {3, 4, 5, 6}},
          {"Button", {0, 0, 0, 0}}}},
    };
    // At 40 × 25 the sides overrun: Bottom1 goes to 25 − 20 = 5 and Bottom2 to −5, Right1 to 40 −
    // 30 = 10 and Right2 to 0. The remaining height and Client's size clamp to 0, while the lefts
    // keep their widths past the edge.
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // ClientResized is called directly on a form this test never shows, so the layout is
        // checked without the toolkit.
        form.ClientResized(size.width, size.height);
        EXPECT_EQ(bounds(), size.placed);
        // OnResize is unset here, so calling ClientResized must not reach Clicked.
        EXPECT_EQ(form.clicks, 0) << "no resize handler in this description";
    }
}

// Children aligned to one side at the same place are placed in the order written.
TEST(FormReading, AlignedChildrenAtOnePlaceKeepTheirWrittenOrder) {
    DescribedForm form;
    form.Read(R"(object Form: TDescribedForm
  ClientWidth = 100
  ClientHeight = 100
  object TopA: TPanel
    Height = 5
    Align = alTop
  end
  object TopB: TPanel
    Height = 7
    Align = alTop
  end
  object BottomA: TPanel
    Top = 90
    Height = 4
    Align = alBottom
  end
  object BottomB: TPanel
    Top = 90
    Height = 6
    Align = alBottom
  end
  object LeftA: TPanel
    Width = 3
    Align = alLeft
  end
  object LeftB: TPanel
    Width = 8
    Align = alLeft
  end
  object RightA: TPanel
    Left = 90
    Width = 2
    Align = alRight
  end
  object RightB: TPanel
    Left = 90
    Width = 9
    Align = alRight
  end
  object Pane: TMemo
  end
  object Button: TSpeedButton
  end
end
)");
    if (form.PixelsPerInch() != kDesignPixelsPerInch) GTEST_SKIP() << "laid out at 96 only";
    form.ClientResized(100, 100);
    std::map<std::string, TRect> placed;
    for (const auto& control : form.Controls())
        placed[control->Name()] = control->BoundsRect();
    // TopA, written first, gets the top edge (0–5) and TopB lies below it (5–12). BottomA takes
    // the bottom edge (96–100) and BottomB lies above it (90–96). The side columns fill 12 to 90,
    // 78 high: LeftA 0–3, LeftB 3–11, RightA 98–100, RightB 89–98. Pane here gives no bounds, so
    // zeros.
    EXPECT_EQ(placed, (std::map<std::string, TRect>{{"TopA", {0, 0, 100, 5}},
                                                    {"TopB", {0, 5, 100, 7}},
                                                    {"BottomA", {0, 96, 100, 4}},
                                                    {"BottomB", {0, 90, 100, 6}},
                                                    {"LeftA", {0, 12, 3, 78}},
                                                    {"LeftB", {3, 12, 8, 78}},
                                                    {"RightA", {98, 12, 2, 78}},
                                                    {"RightB", {89, 12, 9, 78}},
                                                    {"Pane", {0, 0, 0, 0}},
                                                    {"Button", {0, 0, 0, 0}}}));
}

// Each thing the reader does not know, or that does not fit where it stands, is named with the
// line of its object: one line of a small description changed at a time.
TEST(FormReading, WhatCannotBeBuiltIsNamedWithTheObjectsLine) {
    // Lines 2, 4, 7 and 9 are the places of the form, the pane, the button and a last object.
    const auto describe = [](const std::string& form, const std::string& pane,
                             const std::string& button, const std::string& last) {
        // The object header lines fall at 1 for the form, 3 for Pane, 6 for Button and 9 for the
        // last object. An error names the object's header line, not the line of the property at
        // fault.
        return "object Form: TDescribedForm\n  " + form + "\n  object Pane: TMemo\n    " + pane +
               "\n  end\n  object Button: TSpeedButton\n    " + button + "\n  end\n  " + last +
               "\nend\n";
    };
    // A property that the form, the pane and the button all accept, so it fills a slot without
    // causing an error.
    const std::string ok = "Left = 0";
    const struct {
        std::string form, pane, button, last;
        const char* message;
    } cases[] = {
        {"Caption = 5", ok, ok, "", "line 1, Form: Caption is no string"},
        {"Left = 'a'", ok, ok, "", "line 1, Form: Left is no number"},
        {"Position = 1", ok, ok, "", "line 1, Form: Position is no identifier"},
        {"Position = poDesigned", ok, ok, "", "line 1, Form: only a centred window is known"},
        {"WindowState = wsNormal", ok, ok, "", "line 1, Form: only a maximised start is known"},
        {"PixelsPerInch = 120", ok, ok, "",
         "line 1, Form: only a form laid out for 96 pixels per inch is known"},
        {"Constraints.MinWidth = 'a'", ok, ok, "",
         "line 1, Form: Constraints.MinWidth is no number"},
        {"Constraints.MinHeight = x", ok, ok, "",
         "line 1, Form: Constraints.MinHeight is no number"},
        {"OnResize = KeyPressed", ok, ok, "",
         "line 1, Form: OnResize needs a handler of a sender alone"},
        {"OnResize = Missing", ok, ok, "", "line 1, Form: no handler Missing"},
        {"OnResize = 'Clicked'", ok, ok, "", "line 1, Form: OnResize is no identifier"},
        {"Scaled = True", ok, ok, "", "line 1, Form: unknown property Scaled"},
        {ok, "Align = alMiddle", ok, "", "line 3, Pane: unknown alignment"},
        {ok, "Align = 3", ok, "", "line 3, Pane: Align is no identifier"},
        {ok, "Font.Name = 5", ok, "", "line 3, Pane: Font.Name is no string"},
        {ok, "Font.Height = 'a'", ok, "", "line 3, Pane: Font.Height is no number"},
        {ok, "Width = 'a'", ok, "", "line 3, Pane: Width is no number"},
        {ok, "Height = 'a'", ok, "", "line 3, Pane: Height is no number"},
        {ok, "Top = 'a'", ok, "", "line 3, Pane: Top is no number"},
        {ok, "TabOrder = 'a'", ok, "", "line 3, Pane: TabOrder is no number"},
        {ok, "ScrollBars = ssVertical", ok, "", "line 3, Pane: only both scroll bars are known"},
        {ok, "OnKeyDown = Clicked", ok, "", "line 3, Pane: OnKeyDown needs a key handler"},
        {ok, "AccessibleName = 1", ok, "", "line 3, Pane: AccessibleName is no string"},
        {ok, "Caption = 'x'", ok, "", "line 3, Pane: unknown property Caption"},
        {ok, ok, "Layout = blGlyphTop", "", "line 6, Button: unknown layout blGlyphTop"},
        {ok, ok, "OnClick = KeyPressed", "",
         "line 6, Button: OnClick needs a handler of a sender alone"},
        {ok, ok, "Caption = 1", "", "line 6, Button: Caption is no string"},
        {ok, ok, "AccessibleName = 'x'", "", "line 6, Button: unknown property AccessibleName"},
        {ok, ok, "ScrollBars = ssBoth", "", "line 6, Button: unknown property ScrollBars"},
        {ok, ok, ok, "object Other: TLabel end", "line 9, Other: unknown class TLabel"},
        {ok, ok, ok, "object Pane: TSpeedButton end", "line 9, Pane: the field has another class"},
        {ok, ok, ok, "object Dialog: TOpenDialog Filter = 'x' end",
         "line 9, Dialog: unknown property Filter"},
        {ok, ok, ok, "object Dialog: TOpenDialog OnShow = KeyPressed end",
         "line 9, Dialog: OnShow needs a handler of a sender alone"},
    };
    // The description as written reads.
    EXPECT_NO_THROW(DescribedForm().Read(describe(ok, ok, ok, "")));
    // Each case reads into a fresh form. Reading must throw std::runtime_error; a return without a
    // throw is recorded as a failure.
    for (const auto& c : cases) {
        const std::string text = describe(c.form, c.pane, c.button, c.last);
        SCOPED_TRACE(text);
        try {
            DescribedForm().Read(text);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            // Every message shares the prefix "form description, " before the line and object.
            EXPECT_EQ(failure.what(), "form description, " + std::string(c.message));
        }
    }
    // A field no object fills.
    try {
        // This failure names no line, and its message joins the prefix with a colon rather than a
        // comma.
        DescribedForm().Read("object Form: TDescribedForm\n  object Pane: TMemo end\nend\n");
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "form description: no object Button");
    }
}

}  // namespace
