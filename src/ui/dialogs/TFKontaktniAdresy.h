#pragma once

#include "ui/forms/TFBrowseEdit.h"

class QCheckBox;
class TDBCheckBox;

// The user's address book "Kontaktní adresy": the grid of saved addresses, their edit page, the
// local simple filter and the stored filter switched on and off, refresh and the delete of all
// selected rows. In form style fsVyber (the invoice panel's picker) Enter or a double click ends
// with the current address chosen. At most one exists at a time (Instance()).
class TFKontaktniAdresy : public TFBrowseEdit
{
    Q_OBJECT
public:
    // The filter the book holds until another is set; switched off at first.
    static QString UlozenyFiltr() { return QStringLiteral("DatumVytvoreni > #12/23/2006 00:00:00#"); }

    explicit TFKontaktniAdresy(TDataSource *adresy, QWidget *owner = nullptr);
    ~TFKontaktniAdresy() override;

    // The address-book window that exists now, nullptr when none.
    static TFKontaktniAdresy *Instance();

    void OnFiltrExecute() override;
    void JednoduchyFiltr(int column) override;
    void NastavBtnZapVyp() override;

protected:
    void tbDeleteBeforeAction(TDBNavToolBtn &button, bool &suppress) override;
    void tbRefreshBeforeAction(TDBNavToolBtn &button, bool &suppress) override;
    void DBGrid1DblClick() override;
    void showEvent(QShowEvent *event) override;

private:
    // Background of a cell of the current row (the focused cell of a focused grid keeps its own).
    QColor BarvaBunky(int position, int column) const;
    // Deletes the rows (handles) one by one; rows another window or user deleted meanwhile are
    // reported once and the list is read again.
    void Smazat(const QList<int> &rows);
    void NactiZnovu();
};
