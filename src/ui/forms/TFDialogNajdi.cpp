#include "ui/forms/TFDialogNajdi.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/TDataSet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFDialogNajdi::TFDialogNajdi(TDataSet *dataSet, const QString &fieldName, const QString &title, QWidget *owner)
    : QDialog(owner), m_dataSet(dataSet), m_fieldName(fieldName)
{
    setWindowTitle(QStringLiteral("Najdi"));
    auto *label = new QLabel(QStringLiteral("&Hledat v poli „%1“:").arg(title), this);
    Hodnota = new QLineEdit(this);
    Hodnota->setMinimumWidth(260);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(Hodnota);
    CelaHodnota = new QRadioButton(QStringLiteral("&Celá hodnota"), this);
    ZacatekHodnoty = new QRadioButton(QStringLiteral("&Začátek hodnoty"), this);
    ZacatekHodnoty->setChecked(true);
    RozlisovatVelikost = new QCheckBox(QStringLiteral("&Rozlišovat velká a malá písmena"), this);

    auto *buttons = new QDialogButtonBox(this);
    NajitBtn = buttons->addButton(QStringLiteral("&Najít"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    NajitBtn->setDefault(true);
    connect(NajitBtn, &QPushButton::clicked, this, [this] {
        if (Najdi())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Hodnota);
    layout->addWidget(ZacatekHodnoty);
    layout->addWidget(CelaHodnota);
    layout->addWidget(RozlisovatVelikost);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

namespace {
// Locates from the start or after the current row; false (after a message) when nothing matches.
bool hledat(TDataSet *dataSet, const TFDialogNajdi::Hledani &h, bool dalsi)
{
    if (!dataSet || !dataSet->Active() || !h.Platne())
        return false;
    const QVariant value = h.text.isEmpty() ? QVariant() : QVariant(h.text);
    bool found = false;
    try {
        found = dalsi ? dataSet->LocateNext(h.fieldName, {value}, h.options)
                      : dataSet->Locate(h.fieldName, value, h.options);
    } catch (const Exception &e) {
        dialogs().error(e.Message());
        return false;
    }
    if (!found)
        dialogs().information(QString::fromUtf8(TFDialogNajdi::kNenalezeno));
    return found;
}
} // namespace

TFDialogNajdi::Hledani TFDialogNajdi::Zadani() const
{
    Hledani h;
    h.fieldName = m_fieldName;
    h.text = Hodnota->text();
    if (!RozlisovatVelikost->isChecked())
        h.options |= TDataSet::CaseInsensitive;
    if (ZacatekHodnoty->isChecked())
        h.options |= TDataSet::PartialKey;
    return h;
}

bool TFDialogNajdi::Najdi()
{
    if (!m_dataSet || !m_dataSet->Active())
        return false;
    const bool found = hledat(m_dataSet, Zadani(), false);
    if (!found) {
        Hodnota->setFocus();
        Hodnota->selectAll();
    }
    return found;
}

bool TFDialogNajdi::NajdiDalsi(TDataSet *dataSet, const Hledani &hledani)
{
    return hledat(dataSet, hledani, true);
}
