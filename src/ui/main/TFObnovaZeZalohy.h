#pragma once

#include "data/backend/BookBackups.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class Tdm;

// "Obnovit ze zálohy": the backups of the SQLite book (date, size, checked), newest first; the one
// chosen replaces the book after a question, the current book kept aside, and the book is reopened.
class TFObnovaZeZalohy final : public QDialog
{
    Q_OBJECT
public:
    TFObnovaZeZalohy(const BookBackups &backups, QWidget *parent = nullptr);

    // The whole command; true when the book was restored (the caller reopens the invoice list).
    static bool Obnovit(Tdm &dm, QWidget *parent);

    // The backup chosen; valid after the dialog was accepted.
    const BookBackups::Backup &Vybrana() const { return m_vybrana; }

private:
    void Vyber();

    QList<BookBackups::Backup> m_zalohy;
    BookBackups::Backup m_vybrana;
    QTableWidget *m_seznam;
    QPushButton *m_obnovit;
};
