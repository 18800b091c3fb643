#include "ui/filter/TFDialogJednoduchyFiltrDveCisla.h"

#include "app/Dialogs.h"
#include "ui/filter/TIntegerEdit.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TFDialogJednoduchyFiltrDveCisla::TFDialogJednoduchyFiltrDveCisla(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(257, 122);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 9, 241, 73);

    Prompt = new QLabel(this);
    Prompt->setTextFormat(Qt::PlainText);
    Prompt->setGeometry(16, 35, 108, 17);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("JvImage1"));
    image->setGeometry(12, 14, 16, 16);
    image->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));

    Edit1 = new TIntegerEdit(this);
    Edit1->setGeometry(16, 54, 100, 21);
    Edit2 = new TIntegerEdit(this);
    Edit2->setGeometry(128, 54, 113, 21);
    ComboBox = new QComboBox(this);
    ComboBox->setGeometry(128, 34, 113, 21);
    ComboBox->addItems({QStringLiteral("Menší nebo rovno"), QStringLiteral("Rovno"), QStringLiteral("Větší nebo rovno")});
    ComboBox->setCurrentIndex(1);
    Prompt->setBuddy(Edit1);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(51, 90, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("&Storno"), this);
    CancelBtn->setGeometry(131, 90, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, ComboBox);
    setTabOrder(ComboBox, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

QString TFDialogJednoduchyFiltrDveCisla::BuildCondition() const
{
    const int i = ComboBox->currentIndex();
    const QString op = i == 0 ? QStringLiteral("<=") : i == 2 ? QStringLiteral(">=") : QStringLiteral("=");
    const auto n1 = Edit1->Value();
    const auto n2 = Edit2->Value();
    const QString first = n1 ? QStringLiteral("(%1 %2 %3)").arg(FFieldName1, op, QString::number(*n1))
                             : QStringLiteral("(%1 is null)").arg(FFieldName1);
    const QString second = n2 ? QStringLiteral("(%1 = %2)").arg(FFieldName2, QString::number(*n2))
                              : QStringLiteral("(%1 is null)").arg(FFieldName2);
    return first + QStringLiteral(" and ") + second;
}

void TFDialogJednoduchyFiltrDveCisla::accept()
{
    for (TIntegerEdit *e : {Edit1, Edit2}) {
        if (!e->IsEmpty() && !e->Value()) {
            dialogs().error(QStringLiteral("„%1“ není platné celé číslo.").arg(e->text().trimmed()));
            e->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void TFDialogJednoduchyFiltrDveCisla::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
    Edit1->selectAll();
}

bool TFDialogJednoduchyFiltrDveCisla::Execute(QWidget *owner, const QString &caption, const QString &prompt,
                                              const QString &fieldName1, const QString &fieldName2, int &value1,
                                              int &value2, QString &condition)
{
    bool ok = false;
    {
        TFDialogJednoduchyFiltrDveCisla dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.Prompt->setText(prompt);
        dialog.FFieldName1 = fieldName1;
        dialog.FFieldName2 = fieldName2;
        dialog.Edit1->SetValue(value1);
        dialog.Edit2->SetValue(value2);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) {
            value1 = int(dialog.Edit1->Value().value_or(0));
            value2 = int(dialog.Edit2->Value().value_or(0));
            condition = dialog.BuildCondition();
        }
    }
    if (owner)
        owner->update();
    return ok;
}
