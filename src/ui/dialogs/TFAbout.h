#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct VersionInfo;

// "O programu ...": product name, the version texts, the program icon, OK, and "&Podrobnosti >>"
// that shows or hides the details memo below the separator line.
class TFAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TFAbout(const VersionInfo &version, QWidget *parent = nullptr);

    // Shows the about box of the running program modally.
    static void Zobrazit(QWidget *owner);

    void DetailsBtnClick();
    bool Detaily() const { return FDetaily; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ZobrazDetaily(bool on);

    QPushButton *JvImgBtn1, *DetailsBtn;
    QFrame *Bevel2;
    QPlainTextEdit *DetailsMemo;
    bool FDetaily = true;
    int FVyskaPlna = 0;     // height with the details
    int FVyskaZkracena = 0; // height without them; 0 until first computed
};
