#include "ui/dialogs/TFDialogDuvodSmazani.h"

#include "app/Dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TFDialogDuvodSmazani::TFDialogDuvodSmazani(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FDialogDuvodSmazani"));
    setWindowTitle(QStringLiteral("Dialog důvod smazání záznamu"));
    setFixedSize(342, 214);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 324, 161);

    Label1 = new QLabel(QStringLiteral("Zapište důvod, proč chcete smazat fakturu."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(54, 25);
    Label1->adjustSize();

    eDuvodSmazani = new QPlainTextEdit(this);
    eDuvodSmazani->setObjectName(QStringLiteral("eDuvodSmazani"));
    eDuvodSmazani->setGeometry(24, 52, 292, 101);
    eDuvodSmazani->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    eDuvodSmazani->setTabChangesFocus(true);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(93, 180, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("&Storno"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(173, 180, 75, 25);
    CancelBtn->setAutoDefault(false);

    // Tab order: OK, Storno, the reason box.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, eDuvodSmazani);
    eDuvodSmazani->setFocus();

    connect(OKBtn, &QPushButton::clicked, this, &TFDialogDuvodSmazani::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFDialogDuvodSmazani::DuvodSmazani() const { return eDuvodSmazani->toPlainText(); }

void TFDialogDuvodSmazani::SetDuvodSmazani(const QString &text) { eDuvodSmazani->setPlainText(text); }

bool TFDialogDuvodSmazani::JePrazdny(const QString &text)
{
    // Code 255 of the program's code page (windows-1250) is U+02D9.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 1 && u <= 32) || u == 0x02D9))
            return false;
    }
    return true;
}

void TFDialogDuvodSmazani::OKBtnClick()
{
    if (JePrazdny(eDuvodSmazani->toPlainText())) {
        eDuvodSmazani->setFocus();
        dialogs().error(QStringLiteral("Důvod smazání faktury není zadán."));
        return; // the dialog stays open
    }
    accept();
}

bool TFDialogDuvodSmazani::Provider::ask(QString &reason)
{
    TFDialogDuvodSmazani dialog(m_parent);
    dialog.SetDuvodSmazani(reason);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    reason = dialog.DuvodSmazani();
    return true;
}
