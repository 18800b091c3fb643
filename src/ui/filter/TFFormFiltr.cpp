#include "ui/filter/TFFormFiltr.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "ui/filter/DataSetFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFormFiltr::TFFormFiltr(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Filtr"));
    setModal(false);
    resize(520, 240);

    auto *label = new QLabel(QStringLiteral("&Podmínka filtru:"), this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Podminka"));
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_popis.clear(); });
    m_text->setTabChangesFocus(true);
    m_text->setPlaceholderText(QStringLiteral("Například: Dodavatel LIKE 'Stav%' AND DatumPrijeti >= #1.3.2021#"));
    label->setBuddy(m_text);
    m_state = new QLabel(this);

    m_on = new QPushButton(QStringLiteral("&Zapnout filtr"), this);
    m_off = new QPushButton(QStringLiteral("&Vypnout filtr"), this);
    m_help = new QPushButton(QStringLiteral("&Nápověda"), this);
    m_close = new QPushButton(QStringLiteral("Zavří&t"), this);
    m_on->setDefault(true);
    connect(m_on, &QPushButton::clicked, this, [this] { SetFiltr(true); });
    connect(m_off, &QPushButton::clicked, this, [this] { SetFiltr(false); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_on);
    buttons->addWidget(m_off);
    buttons->addStretch();
    buttons->addWidget(m_help);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    SetActive(false);
}

void TFFormFiltr::SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }

QString TFFormFiltr::ConditionText() const { return m_text->toPlainText(); }

void TFFormFiltr::SetConditionText(const QString &text) { m_text->setPlainText(text); }

void TFFormFiltr::SetActive(bool on)
{
    m_active = on;
    m_state->setText(on ? QStringLiteral("Filtr je zapnut.") : QStringLiteral("Filtr je vypnut."));
    m_off->setEnabled(on);
}

bool TFFormFiltr::SetFiltr(bool on)
{
    if (!m_dataSet)
        return false;
    const bool was = m_active;
    const QString text = ConditionText().trimmed();
    try {
        if (on && !text.isEmpty()) {
            ApplyCondition(text);
            SetActive(true);
        } else {
            RemoveCondition();
            SetActive(false);
            if (m_zIntervalu && m_checkBox && !on)
                m_checkBox->setChecked(false);
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
    if (was != m_active || on)
        emit filterChanged(m_active);
    return m_active;
}

void TFFormFiltr::ApplyCondition(const QString &text)
{
    if (!m_dataSet->Active())
        m_dataSet->Open();
    DataSetFilter::SetLocalFilter(*m_dataSet, text, ConditionDialect::Server);
}

void TFFormFiltr::RemoveCondition()
{
    DataSetFilter::ClearLocalFilter(*m_dataSet);
    if (!m_dataSet->Active())
        m_dataSet->Open();
}
