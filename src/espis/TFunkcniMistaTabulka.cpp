/*
 * Turns functional place elements into typed rows of a Qt table model and hands them back as view
 * data, single values or whole TFunkcniMisto records. The list in sloupce() drives this: its order
 * fixes the cell positions, its names are looked up in the XML and by sloupec(), its types choose
 * the conversion. Both ways of adding end in pridat(row), which makes a row exactly as wide as
 * that list, so readers can index cells directly. The current row is -1 while the table is empty
 * and a valid index otherwise.
 */
#include "espis/TFunkcniMistaTabulka.h"

#include "espis/EspisXml.h"

// The order here is the cell order of the stored rows, so a caller that passes a ready row to
// pridat() must follow it. misto() looks its names up without testing for -1, so a name used there
// must stay in this list.
const QList<TFunkcniMistaTabulka::Sloupec> &TFunkcniMistaTabulka::sloupce()
{
    static const QList<Sloupec> columns = {
        {"sid", QMetaType::LongLong, ""},
        {"typ_prvku", QMetaType::Int, "Typ prvku"},
        {"kod", QMetaType::QString, "Kód"},
        {"nazev", QMetaType::QString, "Název"},
        {"konec_platnosti", QMetaType::QDateTime, "Konec platnosti"},
        {"l_pozice", QMetaType::LongLong, ""},
        {"r_pozice", QMetaType::LongLong, ""},
        {"ext_id", QMetaType::QString, ""},
        {"parent_id", QMetaType::LongLong, ""},
        {"parent_sid", QMetaType::LongLong, ""},
        {"zarazeni", QMetaType::QString, "Zařazení"},
        {"platne_od", QMetaType::QDateTime, "Platné od"},
        {"platne_do", QMetaType::QDateTime, "Platné do"},
        {"sid_prac", QMetaType::LongLong, "Sid pracovníka"},
        {"pracovnik_kod", QMetaType::QString, "Kód pracovníka"},
        {"pracovnik_nazev", QMetaType::QString, "Pracovník"},
        {"pracovnik_fm", QMetaType::QString, "Funkční místo pracovníka"},
    };
    return columns;
}

// Case-sensitive search; the result serves both as the cell index in a row and as the model's
// column number.
int TFunkcniMistaTabulka::sloupec(const QString &jmeno)
{
    const auto &cols = sloupce();
    for (int i = 0; i < cols.size(); ++i)
        if (jmeno == QLatin1String(cols[i].jmeno))
            return i;
    return -1;
}

TFunkcniMistaTabulka::TFunkcniMistaTabulka(QObject *parent) : QAbstractTableModel(parent) {}

// Appends one cell per column even when the element is absent, so a gap becomes a null cell and
// the later cells keep their positions.
int TFunkcniMistaTabulka::pridat(const QDomElement &funkcniMisto)
{
    QList<QVariant> row;
    for (const Sloupec &c : sloupce()) {
        const QString name = QLatin1String(c.jmeno);
        QVariant v;
        switch (c.typ) {
        case QMetaType::LongLong: {
            qint64 n = 0;
            // Blank text is tested first because n starts at 0: without the test an absent number
            // would be stored as 0 and look like a real zero.
            if (!EspisXml::child(funkcniMisto, name).text().trimmed().isEmpty()) {
                EspisXml::read(funkcniMisto, name, n);
                v = n;
            }
            break;
        }
        case QMetaType::Int: {
            int n = 0;
            if (!EspisXml::child(funkcniMisto, name).text().trimmed().isEmpty()) {
                EspisXml::read(funkcniMisto, name, n);
                v = n;
            }
            break;
        }
        case QMetaType::QDateTime: {
            QDateTime d;
            EspisXml::read(funkcniMisto, name, d);
            if (d.isValid())
                v = d;
            break;
        }
        default: {
            QString s;
            EspisXml::read(funkcniMisto, name, s);
            // An empty text stays a null cell; a longer one is cut, so 300 characters keep their
            // first 255.
            if (!s.isEmpty())
                v = s.left(255);
        }
        }
        row.append(v);
    }
    pridat(row);
    return pocet() - 1;
}

void TFunkcniMistaTabulka::pridat(const QList<QVariant> &radek)
{
    QList<QVariant> row = radek;
    // Pads a short row with null values and cuts a long one; data() and misto() index cells by
    // column without checking the row's width.
    row.resize(sloupce().size());
    // Views must be told before m_radky changes. First and last are both the old row count, as one
    // row goes in at the end.
    beginInsertRows({}, pocet(), pocet());
    m_radky.append(row);
    endInsertRows();
    if (m_aktualni < 0)
        m_aktualni = 0;
}

// A limit that is null, or lies beyond the end of a short row, does not restrict. The day counts
// as its midnight and the bounds are inclusive: a platne_do of 10 May 00:00 still covers 10 May
// but not 11 May.
bool TFunkcniMistaTabulka::jePlatne(const QList<QVariant> &radek, const QDate &dnes)
{
    const QDateTime today(dnes, QTime(0, 0));
    const auto at = [&](const char *name) { return radek.value(sloupec(QLatin1String(name))).toDateTime(); };
    const QDateTime konec = at("konec_platnosti"), od = at("platne_od"), do_ = at("platne_do");
    return (!konec.isValid() || today <= konec) && (!od.isValid() || today >= od) && (!do_.isValid() || today <= do_);
}

void TFunkcniMistaTabulka::odebratNeplatne(const QDate &dnes)
{
    // Goes from the last row up, since a removal shifts the rows behind it and an upward count
    // would skip one.
    for (int i = pocet() - 1; i >= 0; --i)
        if (!jePlatne(m_radky[i], dnes))
            odebrat(i);
}

void TFunkcniMistaTabulka::odebrat(int radek)
{
    if (radek < 0 || radek >= pocet())
        return;
    beginRemoveRows({}, radek, radek);
    m_radky.removeAt(radek);
    endRemoveRows();
    // An index past the end moves to the last row; removing the only row gives 0 - 1 = -1, the
    // mark of an empty table.
    if (m_aktualni >= pocet())
        m_aktualni = pocet() - 1;
}

// An unknown name, a row out of range and an empty cell all give a null value, so the caller
// cannot tell them apart.
QVariant TFunkcniMistaTabulka::hodnota(int radek, const QString &jmeno) const
{
    const int c = sloupec(jmeno);
    if (radek < 0 || radek >= pocet() || c < 0)
        return {};
    return m_radky[radek][c];
}

// Null cells convert to 0, an empty text or an invalid date, the same as the record's initial
// values. A row out of range, such as the -1 that aktualni() passes for an empty table, gives an
// untouched record.
TFunkcniMisto TFunkcniMistaTabulka::misto(int radek) const
{
    TFunkcniMisto m;
    if (radek < 0 || radek >= pocet())
        return m;
    const auto v = [&](const char *name) { return m_radky[radek][sloupec(QLatin1String(name))]; };
    m.sid = v("sid").toLongLong();
    m.typ_prvku = v("typ_prvku").toInt();
    m.kod = v("kod").toString();
    m.nazev = v("nazev").toString();
    m.konec_platnosti = v("konec_platnosti").toDateTime();
    m.l_pozice = v("l_pozice").toLongLong();
    m.r_pozice = v("r_pozice").toLongLong();
    m.ext_id = v("ext_id").toString();
    m.parent_id = v("parent_id").toLongLong();
    m.parent_sid = v("parent_sid").toLongLong();
    m.zarazeni = v("zarazeni").toString();
    m.platne_od = v("platne_od").toDateTime();
    m.platne_do = v("platne_do").toDateTime();
    m.sid_prac = v("sid_prac").toLongLong();
    m.pracovnik_kod = v("pracovnik_kod").toString();
    m.pracovnik_nazev = v("pracovnik_nazev").toString();
    m.pracovnik_fm = v("pracovnik_fm").toString();
    return m;
}

// An index out of range is ignored and the current row stays as it was.
void TFunkcniMistaTabulka::nastavitAktualniRadek(int radek)
{
    if (radek >= 0 && radek < pocet())
        m_aktualni = radek;
}

int TFunkcniMistaTabulka::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : pocet(); }

int TFunkcniMistaTabulka::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(sloupce().size());
}

QVariant TFunkcniMistaTabulka::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= pocet() || index.column() >= columnCount())
        return {};
    // The stored variant goes out with its own type, so dates and numbers reach the view as such
    // and not as text.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_radky[index.row()][index.column()];
    if (role == Qt::ToolTipRole) {
        // Tool tips guess rich text: eSpis text goes in escaped, inside an explicit paragraph.
        const QString text = m_radky[index.row()][index.column()].toString();
        if (text.isEmpty())
            return {};
        return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
    }
    return {};
}

QVariant TFunkcniMistaTabulka::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Sloupec &c = sloupce()[section];
    return QString::fromUtf8(*c.popisek ? c.popisek : c.jmeno);
}
