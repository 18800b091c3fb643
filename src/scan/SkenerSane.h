#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class ProgressWindow;

// A scanner reached through SANE: the devices there are, and the pages of one of them, read one
// sane_start at a time. The wait window shows the progress; its Storno stops the page
// (sane_cancel). Failures throw Exception with a Czech message.
class SkenerSane
{
public:
    struct Zarizeni
    {
        QString nazev; // SANE's name, e.g. "test:0"
        QString popis; // vendor and model as SANE gives them
    };

    SkenerSane();
    ~SkenerSane();
    SkenerSane(const SkenerSane &) = delete;
    SkenerSane &operator=(const SkenerSane &) = delete;

    QList<Zarizeni> Seznam() const;
    // Opens the device and asks it for `dpi` where it lets that be set.
    void Otevrit(const QString &nazev, int dpi = 150);
    // Reads the next page. Null when the clerk pressed Storno or a feeder has no more paper
    // (Dosla() tells which).
    QImage Strana(ProgressWindow *okno);
    bool Dosla() const { return m_dosla; }

    // The pages as one file to keep: a PNG for one page, a PDF for more. `typ` gets its type.
    static QByteArray Dokument(const QList<QImage> &strany, QString *typ);

private:
    void *m_handle = nullptr;
    bool m_init = false;
    bool m_dosla = false;
    int m_dpi = 150;
};
