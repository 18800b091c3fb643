#pragma once

#include <QDialog>

class QCheckBox;

// "Nové vlastnosti programu": what the program does and how it differs from its predecessor, and
// the check box that switches the window at start-up (written to the settings at once).
class TFNoveVlastnosti final : public QDialog
{
    Q_OBJECT
public:
    explicit TFNoveVlastnosti(QWidget *parent = nullptr);

private:
    QCheckBox *cbZobrazovatNoveVlastnosti;
};

// Shows the new-features window modally with the given owner.
void ShowNoveVlastnosti(QWidget *owner);
