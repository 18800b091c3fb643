#include "ui/filter/TFDialogJednoduchyFiltr.h"

#include "app/Currency.h"
#include "app/Dialogs.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFFormFiltr.h"
#include "ui/filter/TIntegerEdit.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {
const QStringList kStringOperators{QStringLiteral("Začíná"), QStringLiteral("Kdekoliv"), QStringLiteral("Končí"),
                                   QStringLiteral("Rovná se")};
const QStringList kNumberOperators{QStringLiteral("Menší nebo rovno"), QStringLiteral("Rovno"),
                                   QStringLiteral("Větší nebo rovno")};

bool isInteger(TFieldType t)
{
    return t == TFieldType::SmallInt || t == TFieldType::Integer || t == TFieldType::LargeInt;
}
bool isDecimal(TFieldType t) { return t == TFieldType::Float || t == TFieldType::Currency; }

// A number typed with a decimal comma or point; none when empty or not a number.
std::optional<double> decimalOf(const QString &raw, TFieldType type)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (type == TFieldType::Currency) {
        bool ok = false;
        const Currency c = Currency::fromString(text, &ok);
        return ok ? std::optional<double>(c.toDouble()) : std::nullopt;
    }
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

TFDialogJednoduchyFiltr::TFDialogJednoduchyFiltr(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(316, 122);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(86, 90, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("&Storno"), this);
    CancelBtn->setGeometry(166, 90, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 9, 297, 73);
    bevel->lower();

    Prompt = new QLabel(this);
    Prompt->setTextFormat(Qt::PlainText);
    Prompt->setGeometry(16, 35, 165, 17);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("JvImage1"));
    image->setGeometry(12, 14, 16, 16);
    image->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
}

void TFDialogJednoduchyFiltr::SetPrompt(const QString &text) { Prompt->setText(text); }

void TFDialogJednoduchyFiltr::CreateOperator(const QStringList &items, int preselected)
{
    FOperator = new QComboBox(this);
    FOperator->setGeometry(186, 34, 111, 21);
    FOperator->addItems(items);
    FOperator->setCurrentIndex(preselected);
}

void TFDialogJednoduchyFiltr::CreateEditors(TFieldType fieldType)
{
    FFieldType = fieldType;
    int width = 281;
    if (isInteger(fieldType)) {
        FEditor = new TIntegerEdit(this);
        CreateOperator(kNumberOperators, 1);
    } else if (fieldType == TFieldType::Boolean) {
        auto *box = new QComboBox(this);
        box->addItems({QStringLiteral("Ano"), QStringLiteral("Ne")});
        box->setCurrentIndex(-1);
        FEditor = box;
        width = 65;
    } else if (isDecimal(fieldType)) {
        auto *edit = new QLineEdit(this);
        edit->setAlignment(fieldType == TFieldType::Currency ? Qt::AlignLeft | Qt::AlignVCenter
                                                             : Qt::AlignRight | Qt::AlignVCenter);
        FEditor = edit;
        CreateOperator(kNumberOperators, 1);
    } else if (fieldType == TFieldType::DateTime) {
        auto *edit = new QLineEdit(this);
        edit->setPlaceholderText(QStringLiteral("dd.mm.rrrr"));
        FEditor = edit;
        width = 113;
        CreateOperator(kNumberOperators, 1);
    } else {
        FEditor = new QLineEdit(this);
        if (fieldType == TFieldType::String)
            CreateOperator(kStringOperators, 1);
    }
    FEditor->setGeometry(16, 54, width, 21);
    Prompt->setBuddy(FEditor);
    setTabOrder(FEditor, FOperator ? static_cast<QWidget *>(FOperator) : OKBtn);
    if (FOperator)
        setTabOrder(FOperator, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

QString TFDialogJednoduchyFiltr::EditorText() const
{
    if (auto *e = qobject_cast<QLineEdit *>(FEditor))
        return e->text();
    if (auto *b = qobject_cast<QComboBox *>(FEditor))
        return b->currentText();
    return {};
}

void TFDialogJednoduchyFiltr::SetValue(const QVariant &value)
{
    const bool null = !value.isValid() || value.isNull();
    if (!null) {
        if (auto *i = qobject_cast<TIntegerEdit *>(FEditor); i && isInteger(FFieldType))
            i->SetValue(value.toLongLong());
        else if (auto *b = qobject_cast<QComboBox *>(FEditor))
            b->setCurrentIndex(value.toBool() ? 0 : 1);
        else if (auto *e = qobject_cast<QLineEdit *>(FEditor)) {
            const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
            if (FFieldType == TFieldType::Currency)
                e->setText(cs.toString(Currency::fromVariant(value).toDouble(), 'f', 2).remove(cs.groupSeparator()));
            else if (FFieldType == TFieldType::Float)
                e->setText(cs.toString(value.toDouble(), 'g', 15).remove(cs.groupSeparator()));
            else if (FFieldType == TFieldType::DateTime)
                e->setText(value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy")));
            else
                e->setText(value.toString());
        }
    }
    // An empty date starts at today.
    if (FFieldType == TFieldType::DateTime)
        if (auto *e = qobject_cast<QLineEdit *>(FEditor); e && e->text().isEmpty())
            e->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

QVariant TFDialogJednoduchyFiltr::GetValue() const
{
    const QString text = EditorText();
    if (isInteger(FFieldType)) {
        const auto v = static_cast<TIntegerEdit *>(FEditor)->Value();
        return v ? QVariant(*v) : QVariant();
    }
    if (FFieldType == TFieldType::Boolean) {
        const int i = static_cast<QComboBox *>(FEditor)->currentIndex();
        return i < 0 ? QVariant() : QVariant(i == 0);
    }
    if (isDecimal(FFieldType)) {
        const auto d = decimalOf(text, FFieldType);
        if (!d)
            return {};
        return FFieldType == TFieldType::Currency ? QVariant::fromValue(Currency::fromString(text.trimmed()))
                                                  : QVariant(*d);
    }
    if (FFieldType == TFieldType::DateTime) {
        QDate d;
        if (!TDBDateTimeEditEhMinMax::ParseDate(text, d) || !d.isValid())
            return {};
        return QDateTime(d, QTime(0, 0));
    }
    return text;
}

QString TFDialogJednoduchyFiltr::EditorError() const
{
    const QString text = EditorText().trimmed();
    if (text.isEmpty())
        return {};
    if (isInteger(FFieldType) && !static_cast<TIntegerEdit *>(FEditor)->Value())
        return QStringLiteral("„%1“ není platné celé číslo.").arg(text);
    if (isDecimal(FFieldType) && !decimalOf(text, FFieldType))
        return QStringLiteral("„%1“ není platné číslo. Zapište je například jako 1234,50.").arg(text);
    if (FFieldType == TFieldType::DateTime) {
        QDate d;
        if (!TDBDateTimeEditEhMinMax::ParseDate(text, d))
            return QStringLiteral("„%1“ není platné datum. Zapište datum ve tvaru den.měsíc.rok, například 5.3.2008.")
                .arg(text);
    }
    return {};
}

void TFDialogJednoduchyFiltr::accept()
{
    const QString error = EditorError();
    if (!error.isEmpty()) {
        dialogs().error(error);
        if (FEditor)
            FEditor->setFocus();
        return;
    }
    QDialog::accept();
}

QString TFDialogJednoduchyFiltr::OperatorText() const
{
    const int i = FOperator ? FOperator->currentIndex() : 1;
    return i == 0 ? QStringLiteral("<=") : i == 2 ? QStringLiteral(">=") : QStringLiteral("=");
}

QString TFDialogJednoduchyFiltr::Quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return q;
}

QString TFDialogJednoduchyFiltr::StringCondition() const
{
    const QString &f = FFieldName;
    const QString text = EditorText();
    if (text.isEmpty())
        return QStringLiteral("(%1 is null) or (%1 = '')").arg(f);
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(%1 is %2)").arg(f, text);
    const QString v = Quoted(text);
    const QString op = FOperator ? FOperator->currentText() : QString();
    if (op == QStringLiteral("Začíná"))
        return QStringLiteral("%1 LIKE '%2%'").arg(f, v);
    if (op == QStringLiteral("Končí"))
        return QStringLiteral("%1 LIKE '%%2'").arg(f, v);
    if (op == QStringLiteral("Rovná se"))
        return QStringLiteral("%1 = '%2'").arg(f, v);
    return QStringLiteral("%1 LIKE '%%2%'").arg(f, v);
}

QString TFDialogJednoduchyFiltr::BuildCondition() const
{
    const QString &f = FFieldName;
    if (FFieldType == TFieldType::String)
        return StringCondition();
    const QVariant v = GetValue();
    const bool null = !v.isValid() || v.isNull();
    if (isInteger(FFieldType))
        return null ? QStringLiteral("%1 is null").arg(f)
                    : QStringLiteral("%1 %2 %3").arg(f, OperatorText()).arg(v.toLongLong());
    if (FFieldType == TFieldType::Boolean)
        return null ? QStringLiteral("%1 is null").arg(f) : QStringLiteral("%1 = %2").arg(f).arg(v.toBool() ? 1 : 0);
    if (isDecimal(FFieldType)) {
        if (null)
            return QStringLiteral("%1 is null").arg(f);
        const double d = FFieldType == TFieldType::Currency ? v.value<Currency>().toDouble() : v.toDouble();
        return QStringLiteral("%1 %2 %3").arg(f, OperatorText(), QString::number(d, 'f', 2));
    }
    if (FFieldType == TFieldType::DateTime) {
        if (null)
            return QStringLiteral("%1 is null").arg(f);
        return QStringLiteral("(DATEDIFF([day], CONVERT(DATETIME, '%1', 104), %2) %3 0)")
            .arg(v.toDateTime().date().toString(QStringLiteral("d.M.yyyy")), f, OperatorText());
    }
    return {};
}

void TFDialogJednoduchyFiltr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FEditor) {
        FEditor->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(FEditor))
            e->selectAll();
    }
}

bool TFDialogJednoduchyFiltr::Execute(QWidget *owner, const QString &caption, const QString &prompt,
                                      const QString &fieldName, TFieldType fieldType, QVariant &value,
                                      QString &condition)
{
    return ExecuteAs<TFDialogJednoduchyFiltr>(owner, caption, prompt, fieldName, fieldType, value, condition);
}

bool AJednoduchyFiltr(QWidget *owner, TDBGrid *grid, int column, TFFormFiltr *filterForm)
{
    TDataSet *ds = grid ? grid->DataSet() : nullptr;
    TField *field = ds ? ds->FindField(grid->ColumnFieldName(column)) : nullptr;
    if (!field || !filterForm)
        return false;
    if (field->FieldKind() != TFieldKind::Data) {
        dialogs().information(QStringLiteral("Nelze filtrovat podle vypočítané nebo dotažené položky."));
        return false;
    }
    QVariant value;
    QString condition;
    if (!TFDialogJednoduchyFiltr::Execute(owner, QStringLiteral("Jednoduchý filtr"), grid->ColumnTitle(column),
                                          field->FieldName(), field->DataType(), value, condition))
        return false;
    filterForm->SetConditionText(condition);
    const bool on = filterForm->SetFiltr(true);
    grid->SetSelectedIndex(column);
    return on;
}
