#include "print/ReportTemplate.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

namespace {

class Parser
{
public:
    Parser(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) {}

    ReportTemplate run()
    {
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("není šablona tiskové sestavy (chybí prvek <report>)"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("není šablona tiskové sestavy (kořen je <%1>, čeká se <report>)").arg(m_xml.name()));
        const QString version = attr(QStringLiteral("version"), QStringLiteral("1"));
        if (version != QLatin1String("1"))
            fail(QStringLiteral("neznámá verze šablony „%1“").arg(shown(version)));
        m_t.title = attr(QStringLiteral("title"));
        QFont base(QStringLiteral("DejaVu Sans"));
        base.setPointSizeF(9);
        m_t.fonts.append(base);
        m_fontNames.insert(QStringLiteral("default"), 0);
        bool explicitDefault = false;
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page"))
                readPage();
            else if (n == QLatin1String("font"))
                readFont(&explicitDefault);
            else if (n == QLatin1String("band"))
                readBand();
            else
                fail(QStringLiteral("neznámý prvek <%1>").arg(shown(n.toString())));
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        for (ReportBand::Type t : {ReportBand::Type::PageHeader, ReportBand::Type::Title, ReportBand::Type::Master,
                                   ReportBand::Type::MasterFooter, ReportBand::Type::Summary,
                                   ReportBand::Type::PageFooter})
            if (m_t.bandsOf(t).size() > 1)
                fail(QStringLiteral("pruh typu „%1“ je v šabloně víckrát").arg(typeName(t)));
        for (const ReportBand &b : m_t.bands) {
            if (b.type != ReportBand::Type::DetailHeader && b.type != ReportBand::Type::DetailFooter)
                continue;
            bool found = false;
            for (const ReportBand *d : m_t.bandsOf(ReportBand::Type::Detail))
                found = found || d->dataset == b.dataset;
            if (!found)
                fail(QStringLiteral("pruh %1 nad datovou sadou %2, nad kterou není pruh detail")
                         .arg(typeName(b.type), b.dataset));
        }
        if (m_t.band(ReportBand::Type::MasterFooter) && !m_t.band(ReportBand::Type::Master))
            fail(QStringLiteral("pruh masterfooter bez pruhu master"));
        const qreal body = m_t.bodyMm().height();
        qreal fixed = 0;
        for (const ReportBand &b : m_t.bands)
            if (b.type == ReportBand::Type::PageHeader || b.type == ReportBand::Type::PageFooter)
                fixed += b.height;
        if (fixed >= body)
            fail(QStringLiteral("hlavička a patička stránky nenechávají místo pro data"));
        return m_t;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EReportTemplate(QStringLiteral("Šablonu tiskové sestavy %1 nelze načíst: řádek %2: %3.")
                                  .arg(m_source)
                                  .arg(m_xml.lineNumber())
                                  .arg(what));
    }

    static QString typeName(ReportBand::Type t)
    {
        switch (t) {
        case ReportBand::Type::PageHeader: return QStringLiteral("pageheader");
        case ReportBand::Type::Title: return QStringLiteral("title");
        case ReportBand::Type::Master: return QStringLiteral("master");
        case ReportBand::Type::DetailHeader: return QStringLiteral("detailheader");
        case ReportBand::Type::Detail: return QStringLiteral("detail");
        case ReportBand::Type::DetailFooter: return QStringLiteral("detailfooter");
        case ReportBand::Type::MasterFooter: return QStringLiteral("masterfooter");
        case ReportBand::Type::Summary: return QStringLiteral("summary");
        case ReportBand::Type::PageFooter: return QStringLiteral("pagefooter");
        }
        return {};
    }

    // A value from the template as a message shows it: no longer than a line.
    static QString shown(const QString &value)
    {
        constexpr qsizetype kMax = 40;
        return value.size() <= kMax ? value : value.left(kMax) + QChar(0x2026);
    }

    QString attr(const QString &name, const QString &def = {}) const
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        return a.hasAttribute(name) ? a.value(name).toString() : def;
    }

    qreal number(const QString &name, qreal def, qreal min, qreal max) const
    {
        const QString text = attr(name);
        if (text.isEmpty())
            return def;
        bool ok = false;
        const qreal v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < min || v > max)
            fail(QStringLiteral("atribut %1=\"%2\" není číslo od %3 do %4").arg(name, shown(text)).arg(min).arg(max));
        return v;
    }

    bool flag(const QString &name) const
    {
        const QString text = attr(name, QStringLiteral("false"));
        if (text == QLatin1String("true"))
            return true;
        if (text != QLatin1String("false"))
            fail(QStringLiteral("atribut %1=\"%2\" má být true nebo false").arg(name, shown(text)));
        return false;
    }

    template <typename T>
    T choice(const QString &name, const QString &def, const QList<std::pair<const char *, T>> &values) const
    {
        const QString text = attr(name, def);
        for (const auto &[word, value] : values)
            if (text == QLatin1String(word))
                return value;
        QStringList words;
        for (const auto &v : values)
            words << QLatin1String(v.first);
        fail(QStringLiteral("atribut %1=\"%2\" má být jedno z: %3").arg(name, shown(text), words.join(QStringLiteral(", "))));
    }

    void checkAttributes(std::initializer_list<const char *> known) const
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool ok = false;
            for (const char *k : known)
                ok = ok || a.name() == QLatin1String(k);
            if (!ok)
                fail(QStringLiteral("neznámý atribut %1 prvku <%2>").arg(shown(a.name().toString()), m_xml.name()));
        }
    }

    void readPage()
    {
        checkAttributes({"size", "orientation", "margins"});
        m_t.pageSize = QPageSize(choice<QPageSize::PageSizeId>(
            QStringLiteral("size"), QStringLiteral("A4"),
            {{"A4", QPageSize::A4}, {"A3", QPageSize::A3}, {"A5", QPageSize::A5}, {"Letter", QPageSize::Letter}}));
        m_t.orientation = choice<QPageLayout::Orientation>(
            QStringLiteral("orientation"), QStringLiteral("portrait"),
            {{"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}});
        const QString margins = attr(QStringLiteral("margins"));
        if (!margins.isEmpty()) {
            const QStringList p = margins.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QList<qreal> v;
            for (const QString &s : p) {
                bool ok = false;
                v.append(s.toDouble(&ok));
                if (!ok || !std::isfinite(v.last()) || v.last() < 0 || v.last() > 100)
                    v.clear();
                if (v.isEmpty())
                    break;
            }
            if (v.size() != 4)
                fail(QStringLiteral("atribut margins=\"%1\" má být čtyři čísla v mm (vlevo nahoře vpravo dole)").arg(shown(margins)));
            m_t.margins = QMarginsF(v[0], v[1], v[2], v[3]);
        }
        m_xml.skipCurrentElement();
    }

    void readFont(bool *explicitDefault)
    {
        checkAttributes({"name", "family", "size", "bold", "italic"});
        const QString name = attr(QStringLiteral("name"));
        if (name.isEmpty())
            fail(QStringLiteral("písmo bez jména (atribut name)"));
        QFont f(attr(QStringLiteral("family"), QStringLiteral("DejaVu Sans")));
        f.setPointSizeF(number(QStringLiteral("size"), 9, 3, 72));
        f.setBold(flag(QStringLiteral("bold")));
        f.setItalic(flag(QStringLiteral("italic")));
        if (name == QLatin1String("default")) {
            if (*explicitDefault)
                fail(QStringLiteral("písmo default je v šabloně víckrát"));
            *explicitDefault = true;
            m_t.fonts[0] = f;
        } else {
            if (m_fontNames.contains(name))
                fail(QStringLiteral("písmo %1 je v šabloně víckrát").arg(shown(name)));
            m_fontNames.insert(name, int(m_t.fonts.size()));
            m_t.fonts.append(f);
        }
        m_xml.skipCurrentElement();
    }

    void readBand()
    {
        checkAttributes({"type", "height", "stretch", "newpage", "dataset"});
        using T = ReportBand::Type;
        ReportBand b;
        b.type = choice<T>(QStringLiteral("type"), QString(),
                           {{"pageheader", T::PageHeader}, {"title", T::Title}, {"master", T::Master},
                            {"detailheader", T::DetailHeader}, {"detail", T::Detail}, {"detailfooter", T::DetailFooter},
                            {"masterfooter", T::MasterFooter}, {"summary", T::Summary}, {"pagefooter", T::PageFooter}});
        b.height = number(QStringLiteral("height"), 0, 0, 1000);
        b.stretch = flag(QStringLiteral("stretch"));
        b.newPage = flag(QStringLiteral("newpage"));
        b.dataset = attr(QStringLiteral("dataset"));
        if ((b.type == T::Master || b.type == T::Detail || b.type == T::DetailHeader || b.type == T::DetailFooter)
            && b.dataset.isEmpty())
            fail(QStringLiteral("pruh %1 bez datové sady (atribut dataset)").arg(typeName(b.type)));
        if (b.type == T::Detail && m_t.band(T::Master) && m_t.band(T::Master)->dataset == b.dataset)
            fail(QStringLiteral("pruh detail nad stejnou datovou sadou jako master"));
        if (b.type == T::Detail && m_t.band(T::Master) == nullptr)
            fail(QStringLiteral("pruh detail před pruhem master"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("text"))
                b.objects.append(readText(b));
            else if (m_xml.name() == QLatin1String("qr"))
                b.objects.append(readQr(b));
            else
                fail(QStringLiteral("neznámý prvek <%1> v pruhu").arg(shown(m_xml.name().toString())));
        }
        m_t.bands.append(b);
    }

    ReportTextObject readText(const ReportBand &band)
    {
        checkAttributes({"x", "y", "width", "height", "font", "align", "valign", "wrap", "frame", "frame-width",
                         "padding"});
        ReportTextObject o;
        const QSizeF page = m_t.pageSizeMm();
        o.rect = QRectF(number(QStringLiteral("x"), 0, 0, page.width()), number(QStringLiteral("y"), 0, 0, 1000),
                        number(QStringLiteral("width"), 0, 0.1, page.width()),
                        number(QStringLiteral("height"), 0, 0.1, 1000));
        if (!band.stretch && o.rect.bottom() > band.height + 1e-6)
            fail(QStringLiteral("text přesahuje pruh (y + height = %1 mm, pruh má %2 mm)")
                     .arg(o.rect.bottom())
                     .arg(band.height));
        const QString font = attr(QStringLiteral("font"), QStringLiteral("default"));
        if (!m_fontNames.contains(font))
            fail(QStringLiteral("neznámé písmo %1 (písma se uvádějí před pruhy)").arg(shown(font)));
        o.font = m_fontNames.value(font);
        const Qt::Alignment h = choice<Qt::Alignment>(
            QStringLiteral("align"), QStringLiteral("left"),
            {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}});
        const Qt::Alignment v = choice<Qt::Alignment>(
            QStringLiteral("valign"), QStringLiteral("top"),
            {{"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}});
        o.align = h | v;
        o.wrap = flag(QStringLiteral("wrap"));
        o.frame = readFrame(attr(QStringLiteral("frame"), QStringLiteral("none")));
        o.frameWidth = number(QStringLiteral("frame-width"), 0.2, 0.05, 5);
        o.padding = number(QStringLiteral("padding"), 0.5, 0, 20);
        o.parts = readParts(m_xml.readElementText().trimmed());
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return o;
    }

    // <qr x y size>text</qr>: a square QR code of the text, quiet zone included.
    ReportTextObject readQr(const ReportBand &band)
    {
        checkAttributes({"x", "y", "size"});
        ReportTextObject o;
        o.qr = true;
        o.padding = 0;
        const QSizeF page = m_t.pageSizeMm();
        const qreal size = number(QStringLiteral("size"), 0, 5, qMin(page.width(), page.height()));
        if (size <= 0)
            fail(QStringLiteral("kód QR bez velikosti (atribut size v mm)"));
        o.rect = QRectF(number(QStringLiteral("x"), 0, 0, page.width()), number(QStringLiteral("y"), 0, 0, 1000), size, size);
        if (o.rect.bottom() > band.height + 1e-6)
            fail(QStringLiteral("kód QR přesahuje pruh (y + size = %1 mm, pruh má %2 mm)").arg(o.rect.bottom()).arg(band.height));
        o.parts = readParts(m_xml.readElementText().trimmed());
        if (m_xml.hasError())
            fail(m_xml.errorString());
        for (const ReportExpression &e : o.parts)
            if (e.kind == ReportExpression::Kind::Pages)
                fail(QStringLiteral("kód QR nesmí obsahovat [PAGES]"));
        return o;
    }

    int readFrame(const QString &text) const
    {
        if (text == QLatin1String("none"))
            return ReportTextObject::NoFrame;
        if (text == QLatin1String("all"))
            return ReportTextObject::All;
        int sides = 0;
        for (const QString &s : text.split(QLatin1Char(','))) {
            const QString side = s.trimmed();
            if (side == QLatin1String("left"))
                sides |= ReportTextObject::Left;
            else if (side == QLatin1String("top"))
                sides |= ReportTextObject::Top;
            else if (side == QLatin1String("right"))
                sides |= ReportTextObject::Right;
            else if (side == QLatin1String("bottom"))
                sides |= ReportTextObject::Bottom;
            else
                fail(QStringLiteral("atribut frame=\"%1\" má být none, all nebo strany left,top,right,bottom").arg(shown(text)));
        }
        return sides;
    }

    // "Text [Variable] [Dataset.Field] [PAGE] z [PAGES] [SUM(Dataset.Field)] [COUNT(Dataset)]", "[[" for "[".
    QList<ReportExpression> readParts(const QString &text) const
    {
        using K = ReportExpression::Kind;
        QList<ReportExpression> parts;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                parts.append({K::Literal, literal, {}});
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('[')) {
                literal += c;
                continue;
            }
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                literal += c;
                ++i;
                continue;
            }
            const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                fail(QStringLiteral("výraz „%1“ nemá uzavírací závorku ]").arg(text.mid(i, 30)));
            flush();
            parts.append(expression(text.mid(i + 1, close - i - 1).trimmed()));
            i = close;
        }
        flush();
        return parts;
    }

    ReportExpression expression(const QString &e) const
    {
        using K = ReportExpression::Kind;
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        auto dotted = [&](const QString &s, K kind) {
            const qsizetype dot = s.indexOf(QLatin1Char('.'));
            const QString ds = s.left(dot), field = s.mid(dot + 1);
            if (dot < 0 || !name.match(ds).hasMatch() || !name.match(field).hasMatch())
                fail(QStringLiteral("výraz [%1] není ve tvaru Sada.Pole").arg(shown(e)));
            return ReportExpression{kind, field, ds};
        };
        if (e == QLatin1String("PAGE"))
            return {K::Page, {}, {}};
        if (e == QLatin1String("PAGES"))
            return {K::Pages, {}, {}};
        if (e.startsWith(QLatin1String("SUM(")) && e.endsWith(QLatin1Char(')')))
            return dotted(e.mid(4, e.size() - 5).trimmed(), K::Sum);
        if (e.startsWith(QLatin1String("COUNT(")) && e.endsWith(QLatin1Char(')'))) {
            const QString ds = e.mid(6, e.size() - 7).trimmed();
            if (!name.match(ds).hasMatch())
                fail(QStringLiteral("výraz [%1] není ve tvaru COUNT(Sada)").arg(shown(e)));
            return {K::Count, {}, ds};
        }
        if (e.contains(QLatin1Char('.')))
            return dotted(e, K::Field);
        if (!name.match(e).hasMatch())
            fail(QStringLiteral("výraz [%1] není jméno proměnné ani pole").arg(shown(e)));
        return {K::Variable, e, {}};
    }

    QXmlStreamReader m_xml;
    QString m_source;
    ReportTemplate m_t;
    QHash<QString, int> m_fontNames;
};

} // namespace

bool ReportTextObject::usesPages() const
{
    for (const ReportExpression &p : parts)
        if (p.kind == ReportExpression::Kind::Pages)
            return true;
    return false;
}

QSizeF ReportTemplate::pageSizeMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QRectF ReportTemplate::bodyMm() const
{
    const QSizeF s = pageSizeMm();
    return QRectF(margins.left(), margins.top(), s.width() - margins.left() - margins.right(),
                  s.height() - margins.top() - margins.bottom());
}

const ReportBand *ReportTemplate::band(ReportBand::Type type) const
{
    for (const ReportBand &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

QList<const ReportBand *> ReportTemplate::bandsOf(ReportBand::Type type) const
{
    QList<const ReportBand *> found;
    for (const ReportBand &b : bands)
        if (b.type == type)
            found.append(&b);
    return found;
}

ReportTemplate ReportTemplate::parse(const QByteArray &xml, const QString &source)
{
    return Parser(xml, source).run();
}
