#include "app/SiteFileReader.h"

#include "app/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kEnd = QStringLiteral("\r\n\r\nProgram bude ukončen.");

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            return true;
    return false;
}

} // namespace

void SiteFileReader::failFile(const QString &path, const QString &reason)
{
    throw Exception(QStringLiteral("Chybné nastavení pracoviště v souboru %1:\r\n%2")
                        .arg(QDir::toNativeSeparators(path), reason)
                    + kEnd);
}

void SiteFileReader::fail(int line, const QString &reason) const
{
    throw Exception(QStringLiteral("Chybné nastavení pracoviště v souboru %1, řádek %2: %3")
                        .arg(QDir::toNativeSeparators(m_path))
                        .arg(line)
                        .arg(reason)
                    + kEnd);
}

SiteFileReader SiteFileReader::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        failFile(path, QStringLiteral("Soubor neexistuje."));
    if (!info.isFile())
        failFile(path, QStringLiteral("Nejde o soubor."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failFile(path, QStringLiteral("Soubor nelze přečíst."));
    return parse(file.readAll(), path);
}

SiteFileReader SiteFileReader::parse(const QByteArray &content, const QString &path)
{
    SiteFileReader r(path);
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines.at(i);
        if (i == lines.size() - 1 && bytes.isEmpty())
            break; // after the last line end
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8(bytes);
        const int line = int(i + 1);
        if (utf8.hasError())
            r.fail(line, QStringLiteral("text není v kódování UTF-8."));
        r.parseLine(text, line);
    }
    return r;
}

void SiteFileReader::parseLine(const QString &text, int line)
{
    if (hasControlCharacter(text))
        fail(line, QStringLiteral("řádek obsahuje řídicí znak."));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
        return;
    if (trimmed.startsWith(QLatin1Char('['))) {
        if (!trimmed.endsWith(QLatin1Char(']')))
            fail(line, QStringLiteral("oddíl se zapisuje jako [Název]."));
        const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
            fail(line, QStringLiteral("chybný název oddílu."));
        for (const Section &s : std::as_const(m_sections))
            if (s.name == name)
                fail(line, QStringLiteral("oddíl [%1] je uveden už na řádku %2.").arg(name).arg(s.line));
        m_sections.append({name, line});
        return;
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        fail(line, QStringLiteral("řádek není oddíl [Název], položka název=hodnota ani poznámka (# nebo ;)."));
    Entry e;
    e.section = m_sections.isEmpty() ? QString() : m_sections.constLast().name;
    e.key = text.left(eq).trimmed();
    e.value = text.mid(eq + 1);
    e.line = line;
    if (e.key.isEmpty())
        fail(line, QStringLiteral("před znakem = chybí název položky."));
    for (const Entry &other : std::as_const(m_entries))
        if (other.section == e.section && other.key == e.key)
            fail(line, QStringLiteral("položka %1 je uvedena už na řádku %2.").arg(e.key).arg(other.line));
    m_entries.append(e);
}
