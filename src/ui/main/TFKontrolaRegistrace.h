#pragma once

#include <QDialog>

class KontrolaRegistrace;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class Tdm;

// "Kontrola registrace v eSpisu": runs the check of a year, with a count and Storno while it
// runs, then lists the invoices it found; "Zaregistrovat znovu" where the rules allow it.
class TFKontrolaRegistrace final : public QDialog
{
    Q_OBJECT
public:
    TFKontrolaRegistrace(Tdm &dm, int rok, QWidget *parent = nullptr);

    KontrolaRegistrace &Kontrola() const { return *m_kontrola; }
    // Starts the check (the window shows itself first).
    void Spustit();

private:
    void Postup(int hotovo, int celkem);
    void Skonceno();
    void Vypsat();
    void VyberZmenen();
    void Zaregistrovat();

    KontrolaRegistrace *m_kontrola;
    QLabel *m_stav;
    QProgressBar *m_prubeh;
    QTableWidget *m_vysledky;
    QPushButton *m_storno;
    QPushButton *m_zaregistrovat;
    QPushButton *m_zavrit;
};
