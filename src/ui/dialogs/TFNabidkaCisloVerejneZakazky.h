#pragma once

#include "ui/forms/TFBrowse.h"

// Picker of a public contract number over the contract list (qrCZakazkyFakturyNabidka). Blocked
// contracts are greyed; the current row of an unblocked contract is lavender.
class TFNabidkaCisloVerejneZakazky final : public TFBrowse
{
    Q_OBJECT
public:
    explicit TFNabidkaCisloVerejneZakazky(TDataSource *zakazky, QWidget *owner = nullptr);

    QString SystemoveCisloVZ() const;
    // Moves to the first contract with that system number (letter case ignored).
    void SetSystemoveCisloVZ(const QString &cislo);
    QString NazevViteznehoDodavatele() const;
    QString ICOViteznehoDodavatele() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString Pole(const char *name) const;
    QColor BarvaBunky(int position) const;
};
