#pragma once

#include "app/culture/CultureWindowFactory.h"

#include <QDialog>

class QAbstractNativeEventFilter;

// "Nastavení národního prostředí": shown while the regional settings are being corrected. While it
// exists, a change of the system's "intl" settings puts the program's date format right again.
class TFSetCulture_csCZ final : public QDialog, public CultureWindow
{
    Q_OBJECT
public:
    explicit TFSetCulture_csCZ(TTestCulturecsCZ &test, QWidget *parent = nullptr);
    ~TFSetCulture_csCZ() override;

    TTestCulturecsCZ &test() const { return FTest; }
    // Called when the system reports changed settings; section is the changed section, if any.
    void settingsChanged(const QString &section);

private:
    TTestCulturecsCZ &FTest;
    QAbstractNativeEventFilter *m_filter = nullptr;
};

class TFSetCulture_csCZFactory final : public CultureWindowFactory
{
public:
    std::unique_ptr<CultureWindow> create(TTestCulturecsCZ &test) override;
};
