#pragma once

#include <QList>
#include <QString>

// Reads a site or secrets file: UTF-8 lines of "[Section]", "key=value", comments starting with
// '#' or ';' and blank lines. A key is trimmed; its value is everything after the first '=' exactly
// as written (only the line end, LF or CR LF, is removed). Any other line is an error naming the
// file and the line. Never quotes a line in a message: a line may hold a password.
class SiteFileReader
{
public:
    struct Entry
    {
        QString section; // empty before the first section line
        QString key;
        QString value;
        int line = 0;
    };
    struct Section
    {
        QString name;
        int line = 0;
    };

    // Throws Exception with a Czech message when the file cannot be read or a line is bad.
    static SiteFileReader read(const QString &path);
    static SiteFileReader parse(const QByteArray &content, const QString &path);

    const QString &path() const { return m_path; }
    const QList<Entry> &entries() const { return m_entries; }
    const QList<Section> &sections() const { return m_sections; }

    // "Chybné nastavení pracoviště v souboru <path>, řádek <line>: <reason>" and the end of the program.
    [[noreturn]] void fail(int line, const QString &reason) const;
    // The same for the file as a whole (missing, unreadable).
    [[noreturn]] static void failFile(const QString &path, const QString &reason);

private:
    explicit SiteFileReader(const QString &path) : m_path(path) {}
    void parseLine(const QString &text, int line);

    QString m_path;
    QList<Entry> m_entries;
    QList<Section> m_sections;
};
