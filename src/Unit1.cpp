#include "Unit1.h"

#include <QAbstractButton>
#include <QFont>

#include "CodeConversion.h"
#include "CommandGuard.h"
#include "MessageBoxes.h"
#include "PaneCompare.h"
#include "Shell.h"

TForm1* Form1 = nullptr;

namespace {

constexpr char16_t kFileFilter[] = u"所有文件(*.*)|*.*";
constexpr char16_t kAcceptCaption[] = u"确定";
constexpr char16_t kContactLink[] = u"mailto:" CORVALEN_CONTACT_ADDRESS "?Subject=关于Corvalen";
constexpr char16_t kReportCaption[] = u"报告";

}  // namespace

const TForm1::FileCommand TForm1::kReadLeft{u"左窗读取文件", &Ui_TForm1::Memo1, FileCommand::Read};
const TForm1::FileCommand TForm1::kReadRight{u"右窗读取文件", &Ui_TForm1::Memo2, FileCommand::Read};
const TForm1::FileCommand TForm1::kSaveLeft{u"左窗存入文件", &Ui_TForm1::Memo1, FileCommand::Save};
const TForm1::FileCommand TForm1::kSaveRight{u"右窗存入文件", &Ui_TForm1::Memo2, FileCommand::Save};

TForm1::TForm1(QWidget* parent) : TForm(parent), OpenDialog1(new TOpenDialog(this)) {
    Form1 = this;
    setupUi(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    SetOuterMinimumSize(QSize(998, 708));
    Memo1->setFocus();

    ConnectHandler(this, &TForm::Resized, this, &TForm1::FormResize);
    ConnectHandler(SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    ConnectHandler(SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    ConnectHandler(SpeedButton3, &QAbstractButton::clicked, this, &TForm1::SpeedButton3Click);
    ConnectHandler(SpeedButton4, &QAbstractButton::clicked, this, &TForm1::SpeedButton4Click);
    ConnectHandler(SpeedButton5, &QAbstractButton::clicked, this, &TForm1::SpeedButton5Click);
    ConnectHandler(SpeedButton6, &QAbstractButton::clicked, this, &TForm1::SpeedButton6Click);
    ConnectHandler(SpeedButton7, &QAbstractButton::clicked, this, &TForm1::SpeedButton7Click);
    ConnectHandler(SpeedButton8, &QAbstractButton::clicked, this, &TForm1::SpeedButton8Click);
    ConnectHandler(SpeedButton9, &QAbstractButton::clicked, this, &TForm1::SpeedButton9Click);
    ConnectHandler(SpeedButton10, &QAbstractButton::clicked, this, &TForm1::SpeedButton10Click);
    ConnectKeyDown(Memo1, this, &TForm1::Memo1KeyDown);
    ConnectKeyDown(Memo2, this, &TForm1::Memo1KeyDown);
    OpenDialog1->OnShow = [this](QObject* sender) { RunGuarded([&] { OpenDialog1Show(sender); }); };
    for (TMemo* pane : {Memo1, Memo2}) {
        connect(pane, &TMemo::FileDropped, this, [this, pane](const QString& path) {
            RunGuarded([&] { ReadDroppedFile(pane, path); });
        });
    }
}

void TForm1::FormResize(QObject*) {
    SetControlWidth(Memo1, (Form1->ClientWidth() - Splitter1->width()) / 2);
    SpeedButton6->move(Panel2->width() / 2 - SpeedButton6->width() - 5, SpeedButton6->y());
    SpeedButton7->move(Panel2->width() / 2 + 4, SpeedButton7->y());
}

void TForm1::Memo1KeyDown(QObject* sender, quint16& key, ShiftState shift) {
    // 65 is the A key, 97 the keypad's 1.
    if ((key == 65 || key == 97) && shift.testFlag(ssCtrl)) {
        key = 0;
        if (auto* pane = qobject_cast<TMemo*>(sender)) pane->SelectAll();
    }
}

void TForm1::RunFileCommand(const FileCommand& command) {
    OpenDialog1->Title = QString::fromUtf16(command.title);
    OpenDialog1->Filter = QString::fromUtf16(kFileFilter);
    if (!OpenDialog1->Execute()) return;
    TMemo* pane = this->*command.pane;
    if (command.operation == FileCommand::Read) {
        pane->LoadFromFile(OpenDialog1->FileName);
    } else {
        pane->SaveToFile(OpenDialog1->FileName);
    }
}

void TForm1::ReadDroppedFile(TMemo* pane, const QString& path) {
    OpenDialog1->FileName = path;
    pane->LoadFromFile(path);
}

void TForm1::OpenDialog1Show(QObject*) {
    OpenDialog1->Dialog()->setLabelText(QFileDialog::Accept, QString::fromUtf16(kAcceptCaption));
}

void TForm1::SpeedButton3Click(QObject*) {
    RunFileCommand(kReadLeft);
}
void TForm1::SpeedButton9Click(QObject*) {
    RunFileCommand(kReadRight);
}
void TForm1::SpeedButton8Click(QObject*) {
    RunFileCommand(kSaveLeft);
}
void TForm1::SpeedButton1Click(QObject*) {
    RunFileCommand(kSaveRight);
}

void TForm1::SpeedButton4Click(QObject*) {
    SetClipboardText(Memo1->Text());
}
void TForm1::SpeedButton2Click(QObject*) {
    SetClipboardText(Memo2->Text());
}

void TForm1::SpeedButton5Click(QObject*) {
    OpenLink(kContactLink);
}

void TForm1::SpeedButton6Click(QObject*) {
    Memo2->SetText(corvalen::CodesToChars(Memo1->Text()));
}
void TForm1::SpeedButton7Click(QObject*) {
    Memo1->SetText(corvalen::CharsToCodes(Memo2->Text()));
}

void TForm1::SpeedButton10Click(QObject*) {
    using Outcome = corvalen::PaneComparison::Outcome;
    // The two texts are gone before the box shows.
    const corvalen::PaneComparison result =
        corvalen::ComparePaneTexts(Memo1->Text(), Memo2->Text());
    switch (result.outcome) {
        case Outcome::LengthsDiffer:
            ShowInformationBox(u"两边文件长度不一致!", kReportCaption);
            break;
        case Outcome::Differ:
            for (TMemo* pane : {Memo1, Memo2}) {
                pane->SetSelStart(result.offset);
                pane->SetSelLength(1);
            }
            ShowInformationBox(u"发现不一致之处!", kReportCaption);
            break;
        case Outcome::Identical:
            ShowInformationBox(u"文件完全一致!", kReportCaption);
            break;
    }
}
