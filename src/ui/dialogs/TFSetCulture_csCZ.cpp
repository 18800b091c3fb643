#include "ui/dialogs/TFSetCulture_csCZ.h"

#include "app/culture/TTestCulturecsCZ.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// Passes WM_SETTINGCHANGE on to the window.
class SettingChangeFilter final : public QAbstractNativeEventFilter
{
public:
    explicit SettingChangeFilter(TFSetCulture_csCZ *window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SETTINGCHANGE) {
            const wchar_t *section = reinterpret_cast<const wchar_t *>(msg->lParam);
            m_window->settingsChanged(section ? QString::fromWCharArray(section) : QString());
        }
        return false;
    }

private:
    TFSetCulture_csCZ *m_window;
};

} // namespace
#endif

TFSetCulture_csCZ::TFSetCulture_csCZ(TTestCulturecsCZ &test, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FTest(test)
{
    setWindowTitle(QStringLiteral("Nastavení národního prostředí"));
    setFixedSize(306, 64);
    auto *label = new QLabel(QStringLiteral("Nastavuji ceske narodni prostredi..."), this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
#ifdef Q_OS_WIN
    m_filter = new SettingChangeFilter(this);
    qApp->installNativeEventFilter(m_filter);
#endif
}

TFSetCulture_csCZ::~TFSetCulture_csCZ()
{
    if (m_filter) {
        qApp->removeNativeEventFilter(m_filter);
        delete m_filter;
    }
}

void TFSetCulture_csCZ::settingsChanged(const QString &section)
{
    if (section == QLatin1String("intl"))
        FTest.FixDateFormat();
}

std::unique_ptr<CultureWindow> TFSetCulture_csCZFactory::create(TTestCulturecsCZ &test)
{
    auto window = std::make_unique<TFSetCulture_csCZ>(test);
    window->show();
    window->repaint();
    QCoreApplication::processEvents();
    return window;
}
