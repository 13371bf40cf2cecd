#include "Unit1.h"

#include "Clipboard.h"
#include "CodeConversion.h"
#include "MessageBoxes.h"
#include "PaneCompare.h"
#include "Resources.h"
#include "Shell.h"
#include "TextEncoding.h"

TForm1* Form1 = nullptr;

namespace {

constexpr char16_t kFileFilter[] = u"所有文件(*.*)|*.*";
constexpr char16_t kAcceptCaption[] = u"确定";
constexpr char16_t kContactLink[] = u"mailto:" CORVALEN_CONTACT_ADDRESS "?Subject=关于Corvalen";
constexpr char16_t kReportCaption[] = u"报告";
constexpr char16_t kReadCaption[] = u"读取文件";
constexpr char16_t kContactCaption[] = u"联系作者";
constexpr char16_t kNoMailProgram[] =
    u"没有打开邮件链接的程序。作者的地址：\n" CORVALEN_CONTACT_ADDRESS;

std::u16string Decimal(std::size_t number) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
        number /= 10;
    } while (number != 0);
    return digits;
}

// "Left window, line 3, column 7".
std::u16string DifferenceWhere(std::size_t line, std::size_t column) {
    return u"左窗第 " + Decimal(line) + u" 行，第 " + Decimal(column) + u" 列";
}

std::u16string Utf16(std::string_view utf8) {
    return corvalen::Utf8ToUtf16(utf8).value_or(std::u16string());
}

// The file, the first undefined byte's offset and the code page; the pane shows U+FFFD for such
// bytes, and a save writes that character, not the bytes.
std::u16string UndefinedBytesNotice(const std::u16string& path,
                                    const corvalen::UndefinedBytes& undefined) {
    return u"文件“" + path + u"”从第 " + Decimal(undefined.offset) + u" 字节起有 " +
           Utf16(undefined.codePage) +
           u" 未定义的字节，窗格中显示为替换字符 U+FFFD（\uFFFD）。\n"
           u"存入文件时写入的是替换字符，原来的字节不会保留。";
}

}  // namespace

const TForm1::FileCommand TForm1::kReadLeft{u"左窗读取文件", &TForm1::Memo1, FileCommand::Read};
const TForm1::FileCommand TForm1::kReadRight{u"右窗读取文件", &TForm1::Memo2, FileCommand::Read};
const TForm1::FileCommand TForm1::kSaveLeft{u"左窗存入文件", &TForm1::Memo1, FileCommand::Save};
const TForm1::FileCommand TForm1::kSaveRight{u"右窗存入文件", &TForm1::Memo2, FileCommand::Save};

TForm1::TForm1() {
    Form1 = this;
    ReadForm(EmbeddedResource("Unit1.dfm"),
             {
                 Field("Panel2", Panel2),
                 Field("Memo1", Memo1),
                 Field("Memo2", Memo2),
                 Field("Splitter1", Splitter1),
                 Field("SpeedButton2", SpeedButton2),
                 Field("SpeedButton1", SpeedButton1),
                 Field("SpeedButton3", SpeedButton3),
                 Field("SpeedButton4", SpeedButton4),
                 Field("OpenDialog1", OpenDialog1),
                 Field("SpeedButton5", SpeedButton5),
                 Field("SpeedButton6", SpeedButton6),
                 Field("SpeedButton7", SpeedButton7),
                 Field("SpeedButton8", SpeedButton8),
                 Field("SpeedButton9", SpeedButton9),
                 Field("SpeedButton10", SpeedButton10),
             },
             {
                 Handler("FormResize", this, &TForm1::FormResize),
                 Handler("SpeedButton2Click", this, &TForm1::SpeedButton2Click),
                 Handler("SpeedButton3Click", this, &TForm1::SpeedButton3Click),
                 Handler("SpeedButton1Click", this, &TForm1::SpeedButton1Click),
                 Handler("SpeedButton4Click", this, &TForm1::SpeedButton4Click),
                 Handler("OpenDialog1Show", this, &TForm1::OpenDialog1Show),
                 Handler("SpeedButton5Click", this, &TForm1::SpeedButton5Click),
                 Handler("SpeedButton6Click", this, &TForm1::SpeedButton6Click),
                 Handler("SpeedButton7Click", this, &TForm1::SpeedButton7Click),
                 Handler("Memo1KeyDown", this, &TForm1::Memo1KeyDown),
                 Handler("SpeedButton8Click", this, &TForm1::SpeedButton8Click),
                 Handler("SpeedButton9Click", this, &TForm1::SpeedButton9Click),
                 Handler("SpeedButton10Click", this, &TForm1::SpeedButton10Click),
             });
    for (TMemo* pane : {Memo1, Memo2}) {
        pane->OnFileDropped = [this](TObject* sender, const std::u16string& path) {
            ReadDroppedFile(sender, path);
        };
    }
}

void TForm1::FormResize(TObject*) {
    Memo1->SetWidth((Form1->ClientWidth() - Splitter1->Width()) / 2);
    SpeedButton6->SetLeft(Panel2->ClientWidth() / 2 - SpeedButton6->Width() - 5);
    SpeedButton7->SetLeft(Panel2->ClientWidth() / 2 + 4);
}

void TForm1::Memo1KeyDown(TObject* sender, std::uint16_t& key, TShiftState shift) {
    if ((key == kVirtualKeyA || key == kVirtualKeyNumpad1) && shift.Contains(ssCtrl)) {
        key = 0;
        if (auto* pane = dynamic_cast<TMemo*>(sender)) pane->SelectAll();
    }
}

void TForm1::RunFileCommand(const FileCommand& command) {
    OpenDialog1->Title = command.title;
    OpenDialog1->Filter = kFileFilter;
    if (!OpenDialog1->Execute()) return;
    TMemo* pane = this->*command.pane;
    if (command.operation == FileCommand::Read) {
        ReadIntoPane(pane, OpenDialog1->FileName);
    } else {
        pane->SaveToFile(OpenDialog1->FileName);
    }
}

void TForm1::OpenFile(const std::u16string& path) {
    OpenDialog1->FileName = path;
    ReadIntoPane(Memo1, path);
    SpeedButton6Click(this);
}

void TForm1::ReadDroppedFile(TObject* sender, const std::u16string& path) {
    OpenDialog1->FileName = path;
    if (auto* pane = dynamic_cast<TMemo*>(sender)) ReadIntoPane(pane, path);
}

void TForm1::ReadIntoPane(TMemo* pane, const std::u16string& path) {
    if (const auto undefined = pane->LoadFromFile(path)) {
        ShowInformationBox(UndefinedBytesNotice(path, *undefined), kReadCaption);
    }
}

void TForm1::OpenDialog1Show(TObject*) {
    OpenDialog1->SetAcceptCaption(kAcceptCaption);
}

void TForm1::SpeedButton3Click(TObject*) {
    RunFileCommand(kReadLeft);
}
void TForm1::SpeedButton9Click(TObject*) {
    RunFileCommand(kReadRight);
}
void TForm1::SpeedButton8Click(TObject*) {
    RunFileCommand(kSaveLeft);
}
void TForm1::SpeedButton1Click(TObject*) {
    RunFileCommand(kSaveRight);
}

void TForm1::SpeedButton4Click(TObject*) {
    SetClipboardText(Memo1->Text());
}
void TForm1::SpeedButton2Click(TObject*) {
    SetClipboardText(Memo2->Text());
}

void TForm1::SpeedButton5Click(TObject*) {
    // Without a program for mail links the address is shown, to be copied from the box.
    if (!OpenLink(kContactLink)) ShowInformationBox(kNoMailProgram, kContactCaption);
}

void TForm1::SpeedButton6Click(TObject*) {
    Memo2->SetText(corvalen::CodesToChars(Memo1->Text()));
}
void TForm1::SpeedButton7Click(TObject*) {
    Memo1->SetText(corvalen::CharsToCodes(Memo2->Text()));
}

void TForm1::SpeedButton10Click(TObject*) {
    using Outcome = corvalen::PaneComparison::Outcome;
    // The two texts are gone before the box shows.
    const corvalen::PaneComparison result =
        corvalen::ComparePaneTexts(Memo1->Text(), Memo2->Text());
    switch (result.outcome) {
        case Outcome::LengthsDiffer:
            ShowInformationBox(u"两边文件长度不一致!", kReportCaption);
            break;
        case Outcome::Differ: {
            for (TMemo* pane : {Memo1, Memo2}) {
                pane->SetSelStart(result.offset);
                pane->SetSelLength(1);
            }
            // Where: line and column in the left pane.
            const corvalen::TextPosition at = corvalen::PositionOf(Memo1->Text(), result.offset);
            ShowInformationBox(u"发现不一致之处!\n" + DifferenceWhere(at.line, at.column),
                               kReportCaption);
            break;
        }
        case Outcome::Identical:
            ShowInformationBox(u"文件完全一致!", kReportCaption);
            break;
    }
}
