/*
 * Keeps one date in a private dataset row and lets the inherited bound date box edit it. The
 * constructor builds dataset, source and binding in that order; date() and setDate() then use the
 * field, not the text.
 */
#include "ui/main/IntervalDateEdit.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

namespace {
const QString kDatum = QStringLiteral("Datum");
}

IntervalDateEdit::IntervalDateEdit(QWidget *parent)
    : TDBDateTimeEditEhMinMax(parent), m_hodnota(new TDataSet(this)), m_zdroj(new TDataSource(m_hodnota, this))
{
    m_hodnota->AddField(kDatum, TFieldType::DateTime);
    m_hodnota->Open();
    // This row stays in insert state and is never posted.
    m_hodnota->Append();
    m_zdroj->SetAutoEdit(true);
    SetDataSource(m_zdroj);
    SetDataField(kDatum);
}

IntervalDateEdit::~IntervalDateEdit()
{
    // Unbinds while both children still exist; QObject deletes them later.
    SetDataSource(nullptr);
}

QDate IntervalDateEdit::date() const
{
    return m_hodnota->FieldByName(kDatum)->AsDateTime().date();
}

void IntervalDateEdit::setDate(const QDate &date)
{
    // Stored as midnight of that day.
    m_hodnota->FieldByName(kDatum)->SetAsDateTime(QDateTime(date, QTime(0, 0)));
}

bool IntervalDateEdit::ParseText(const QString &text, QVariant &value, QString &message) const
{
    if (text.trimmed().isEmpty()) {
        message = QStringLiteral("Zapište datum ve tvaru den.měsíc.rok, například 5.3.2008.");
        return false;
    }
    return TDBDateTimeEditEhMinMax::ParseText(text, value, message);
}
