#pragma once

#include "ui/controls/TDBCustomEdit.h"

#include <QDate>

// Date box of a date-time field, typed and shown as d.M.yyyy, accepting only dates between
// DateMin and DateMax (29.7.1992 and 31.12.2050 unless set). Typing: "5.3.2008", "05.03.2008",
// "5.3.08", "05032008", "050308", "5.3." (this year); empty text clears the date. Keys + and -
// move the date by a day, Ctrl+; (or T) puts today.
class TDBDateTimeEditEhMinMax : public TDBCustomEdit
{
    Q_OBJECT
public:
    explicit TDBDateTimeEditEhMinMax(QWidget *parent = nullptr);

    QDate DateMin() const { return m_min; }
    void SetDateMin(const QDate &d) { m_min = d; }
    QDate DateMax() const { return m_max; }
    void SetDateMax(const QDate &d) { m_max = d; }

    static QDate DefaultDateMin() { return QDate(1992, 7, 29); }
    static QDate DefaultDateMax() { return QDate(2050, 12, 31); }

    // Parses typed text; an empty text gives a null date and true. today: for short forms.
    static bool ParseDate(const QString &text, QDate &date, const QDate &today = QDate::currentDate());
    // The refusal of a text, empty when the text is a date within [min, max].
    static QString CheckDate(const QString &text, const QDate &min, const QDate &max,
                             const QDate &today = QDate::currentDate());

protected:
    QString FormatValue(const QVariant &value, bool focused) const override;
    bool ParseText(const QString &text, QVariant &value, QString &message) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_min = DefaultDateMin();
    QDate m_max = DefaultDateMax();
};
