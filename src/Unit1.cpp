#include "Unit1.h"

#include <algorithm>
#include <tuple>

#include "Backend.h"
#include "CodeConversion.h"
#include "CodePage.h"
#include "CommandGuard.h"
#include "ConversionPlace.h"
#include "MessageBoxes.h"
#include "PaneCompare.h"
#include "Resources.h"
#include "TextEncoding.h"
#include "Utf16.h"

TForm1* Form1 = nullptr;

namespace {

constexpr char16_t kFileFilter[] = u"所有文件(*.*)|*.*";
constexpr char16_t kAcceptCaption[] = u"确定";
constexpr char16_t kContactAddress[] = u"" CORVALEN_CONTACT_ADDRESS;
constexpr char16_t kContactLink[] = u"mailto:" CORVALEN_CONTACT_ADDRESS "?Subject=关于Corvalen";
constexpr char16_t kReportCaption[] = u"报告";
constexpr char16_t kReadCaption[] = u"读取文件";
constexpr char16_t kContactCaption[] = u"联系作者";
constexpr char16_t kNoMailProgram[] =
    u"没有打开邮件链接的程序。作者的地址：\n" CORVALEN_CONTACT_ADDRESS;
// "Cannot find" and the text, quoted: 找不到"abc".
constexpr char16_t kNotFound[] = u"找不到";

// Find, find what, match case, direction, up, down, find next, cancel.
const TFindDialogTexts kFindDialogTexts{u"查找", u"查找内容", u"区分大小写", u"方向",
                                        u"向上", u"向下",     u"查找下一个", u"取消"};
// "This build of the program has no contact address."
constexpr char16_t kNoContactAddress[] = u"这个版本的程序没有作者的联系地址。";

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

// A code point's digits as "U+" shows them: at least four, upper case.
std::u16string Hexadecimal(char32_t code) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), u"0123456789ABCDEF"[code & 0xF]);
        code >>= 4;
    } while (code != 0 || digits.size() < 4);
    return digits;
}

// The character that starts at offset, as the box shows it: itself and its code point; a lone
// surrogate by its code alone.
std::u16string CharacterAt(std::u16string_view text, std::size_t offset) {
    const char16_t unit = text[offset];
    if (corvalen::StartsPair(text, offset)) {
        const char32_t code = corvalen::PairCodePoint(unit, text[offset + 1]);
        return u"“" + std::u16string(text.substr(offset, 2)) + u"”（U+" + Hexadecimal(code) + u"）";
    }
    if (corvalen::IsSurrogate(unit))
        return u"孤立的代理项 U+" + Hexadecimal(unit);  // "a lone surrogate"
    return u"“" + std::u16string(1, unit) + u"”（U+" + Hexadecimal(unit) + u"）";
}

// Why a save did not write the ANSI code page, and what it wrote instead: "Saved in UTF-8 with
// a byte order mark, because the ANSI code page (code page 936) cannot hold the character X
// (U+XXXX) on line 2, column 9."
std::u16string SaveFallbackText(std::u16string_view text, const corvalen::SaveOutcome& saved) {
    const std::u16string encoding = saved.encoding == corvalen::TextEncoding::Utf8Bom
                                        ? u"UTF-8（带字节顺序标记）"
                                        : u"UTF-16LE（带字节顺序标记）";
    std::u16string why;
    if (saved.unheldByCodePage < text.size()) {
        const std::string name = corvalen::AnsiCodePageName();
        const corvalen::TextPosition at = corvalen::PositionOf(text, saved.unheldByCodePage);
        why = u"ANSI 代码页（" + std::u16string(name.begin(), name.end()) + u"）无法保存第 " +
              Decimal(at.line) + u" 行第 " + Decimal(at.column) + u" 列的字符" +
              CharacterAt(text, saved.unheldByCodePage) + u"。";
    } else {
        // "its bytes in the ANSI code page would begin like a byte order mark"
        why = u"按 ANSI 代码页写出的字节会以字节顺序标记开头，读取时会被当作标记。";
    }
    return u"已用 " + encoding + u"保存，因为" + why;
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
    paneLink_ = std::make_unique<TPaneLink>(*Memo1, *Memo2);
    findDialog_ = std::make_unique<TFindDialog>(*this);
    findDialog_->Texts = kFindDialogTexts;
    findDialog_->OnFind = [this](TObject*, bool down) {
        if (findPane_) FindNext(*findPane_, down);
    };
}

void TForm1::FormResize(TObject*) {
    Memo1->SetWidth((Form1->ClientWidth() - Splitter1->Width()) / 2);
    SpeedButton6->SetLeft(Panel2->ClientWidth() / 2 - SpeedButton6->Width() - 5);
    SpeedButton7->SetLeft(Panel2->ClientWidth() / 2 + 4);
}

void TForm1::Memo1KeyDown(TObject* sender, std::uint16_t& key, TShiftState shift) {
    auto* pane = dynamic_cast<TMemo*>(sender);
    if ((key == kVirtualKeyA || key == kVirtualKeyNumpad1) && shift.Contains(ssCtrl)) {
        key = 0;
        if (pane) pane->SelectAll();
        return;
    }
    // The reading keys: Ctrl+F, F3, Shift+F3 and Ctrl+J (with AltGr, that is Ctrl+Alt, a key
    // types a character instead).
    if (!pane || shift.Contains(ssAlt)) return;
    const bool ctrl = shift.Contains(ssCtrl);
    if (ctrl && key == kVirtualKeyF) {
        key = 0;
        ShowFindDialog(*pane);
    } else if (!ctrl && key == kVirtualKeyF3) {
        key = 0;
        RunCommand([&] { FindNext(*pane, !shift.Contains(ssShift)); });
    } else if (ctrl && key == kVirtualKeyJ) {
        key = 0;
        RunCommand([&] { GoToOtherPane(*pane); });
    }
}

void TForm1::ShowFindDialog(TMemo& pane) {
    findPane_ = &pane;
    if (pane.SelLength() > 0) {
        const std::u16string selected = pane.Text().substr(pane.SelStart(), pane.SelLength());
        if (selected.find_first_of(u"\r\n") == std::u16string::npos)
            findDialog_->FindText = selected;
    }
    findDialog_->Execute();
    KeepFindDialogOff(pane);
}

void TForm1::FindNext(TMemo& pane, bool down) {
    findPane_ = &pane;
    const std::u16string& text = findDialog_->FindText;
    if (text.empty()) {
        findDialog_->Execute();
        KeepFindDialogOff(pane);
        return;
    }
    // The left pane holds the form's text: its values are searched through their codes too.
    if (!FindInPane(pane, text, findDialog_->MatchCase, down, &pane == Memo1))
        ShowInformationBox(kNotFound + (u'"' + text + u'"'), kReportCaption);
    KeepFindDialogOff(pane);
}

void TForm1::KeepFindDialogOff(TMemo& pane) {
    findDialog_->KeepOff(pane, paneLink_->Other(pane), Window().OuterRect(),
                         Window().ScreenWorkArea());
}

void TForm1::GoToOtherPane(TMemo& pane) {
    TMemo& other = paneLink_->Other(pane);
    const std::u16string text = pane.Text();
    const std::u16string otherText = other.Text();
    const auto direction = &pane == Memo1 ? corvalen::ConversionDirection::Decode
                                          : corvalen::ConversionDirection::Encode;
    // Line for line the conversion's places; otherwise the same line and column.
    const std::size_t selStart = pane.SelStart();
    const std::size_t selEnd = selStart + pane.SelLength();
    std::size_t start;
    std::size_t end;
    if (pane.LineCount() == other.LineCount()) {
        std::tie(start, end) = corvalen::ConvertedRange(text, selStart, selEnd, direction);
        start = std::min(start, otherText.size());
        end = std::min(end, otherText.size());
    } else {
        start = corvalen::OffsetAt(otherText, corvalen::PositionOf(text, selStart));
        end = selEnd == selStart
                  ? start
                  : corvalen::OffsetAt(otherText, corvalen::PositionOf(text, selEnd));
    }
    other.SetSelStart(start);
    other.SetSelLength(end - start);
    other.SetFocus();
}

void TForm1::RunFileCommand(const FileCommand& command) {
    OpenDialog1->Title = command.title;
    OpenDialog1->Filter = kFileFilter;
    if (!OpenDialog1->Execute()) return;
    TMemo* pane = this->*command.pane;
    if (command.operation == FileCommand::Read) {
        ReadIntoPane(pane, OpenDialog1->FileName);
    } else {
        const corvalen::SaveOutcome saved = pane->SaveToFile(OpenDialog1->FileName);
        // Not in the ANSI code page: the user is told in which encoding, and why.
        if (saved.encoding != corvalen::TextEncoding::Ansi)
            ShowInformationBox(SaveFallbackText(pane->Text(), saved), kReportCaption);
    }
}

void TForm1::OpenFile(const std::u16string& path) {
    OpenDialog1->FileName = path;
    ReadIntoPane(Memo1, path);
    SpeedButton6Click(this);
}

void TForm1::OpenFiles(const std::vector<std::u16string>& paths) {
    if (paths.size() == 1) {
        RunCommand([&] { OpenFile(paths.front()); });
        return;
    }
    for (std::size_t i = 0; i < paths.size() && i < 2; ++i) {
        TMemo* pane = i == 0 ? Memo1 : Memo2;
        RunCommand([&] {
            OpenDialog1->FileName = paths[i];
            pane->LoadFromFile(paths[i]);
        });
    }
    if (paths.size() > 2) {
        // "Only two files are read at once; not read:" and the others, one a line.
        std::u16string notRead = u"一次只读取两个文件；没有读取：";
        for (std::size_t i = 2; i < paths.size(); ++i)
            notRead += u"\n" + paths[i];
        ShowInformationBox(notRead, kReportCaption);
    }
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
    // A build made without an address says so, and mails nobody.
    if (kContactAddress[0] == u'\0') {
        ShowInformationBox(kNoContactAddress, kContactCaption);
        return;
    }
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
            // Each pane shows its own difference, however the lines fall.
            const TPaneLink::Pause pause(*paneLink_);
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
