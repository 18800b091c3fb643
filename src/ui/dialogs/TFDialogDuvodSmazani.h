#pragma once

#include "data/DuvodSmazaniProvider.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Dialog důvod smazání záznamu": asks why an invoice registered in eSpis is deleted and does not
// close with OK until some reason is typed.
class TFDialogDuvodSmazani final : public QDialog
{
    Q_OBJECT
public:
    explicit TFDialogDuvodSmazani(QWidget *parent = nullptr);

    QString DuvodSmazani() const;
    void SetDuvodSmazani(const QString &text);

    // True when the text is empty or holds only characters of codes 1 to 32 and 255.
    static bool JePrazdny(const QString &text);

    // The data module's way to ask: shows the dialog modally over `parent`.
    class Provider final : public DuvodSmazaniProvider
    {
    public:
        explicit Provider(QWidget *parent = nullptr) : m_parent(parent) {}
        bool ask(QString &reason) override;

    private:
        QWidget *m_parent;
    };

    QFrame *Bevel1;
    QLabel *Label1;
    QPlainTextEdit *eDuvodSmazani;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void OKBtnClick();
};
