#pragma once

#include "data/backend/BookBackups.h"

#include <QDialog>
#include <functional>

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

    // The whole command; `seznam` reopens the invoice list over the restored book before the clerk
    // is told. False when nothing was restored.
    static bool Obnovit(Tdm &dm, QWidget *parent, const std::function<void()> &seznam);

    // The backup chosen; valid after the dialog was accepted.
    const BookBackups::Backup &Vybrana() const { return m_vybrana; }

private:
    void Vyber();

    QList<BookBackups::Backup> m_zalohy;
    BookBackups::Backup m_vybrana;
    QTableWidget *m_seznam;
    QPushButton *m_obnovit;
};
