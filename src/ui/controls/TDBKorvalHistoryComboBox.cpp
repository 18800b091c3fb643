#include "ui/controls/TDBKorvalHistoryComboBox.h"

#include "packages/TKorvalJvFormPlacement.h"
#include "packages/TKorvalJvIniLink.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>

TDBKorvalHistoryComboBox::TDBKorvalHistoryComboBox(QWidget *parent)
    : TDBKorvalCustomHistoryComboBox(parent), FIniLink(new TKorvalJvIniLink(this))
{
    FIniLink->OnLoad = [this] { LoadHistory(); };
    FIniLink->OnSave = [this] { SaveHistory(); };
}

TDBKorvalHistoryComboBox::~TDBKorvalHistoryComboBox() = default;

TKorvalJvFormPlacement *TDBKorvalHistoryComboBox::Placement() const { return FIniLink->Storage(); }

void TDBKorvalHistoryComboBox::SetPlacement(TKorvalJvFormPlacement *placement) { FIniLink->SetStorage(placement); }

QString TDBKorvalHistoryComboBox::GetHistorySection() const
{
    if (!m_historyId.isEmpty())
        return m_historyId;
    const TKorvalJvFormPlacement *p = Placement();
    return GetDefaultSection(p ? p->IniSection() : QString(), objectName());
}

void TDBKorvalHistoryComboBox::AddHistory(const QString &value)
{
    const QString text = currentText();
    if (QString(value).remove(QLatin1Char(' ')).isEmpty())
        return;
    if (m_size > 0) {
        auto stejna = [&](int i) { return QString::localeAwareCompare(itemText(i).toLower(), value.toLower()) == 0; };
        if (count() > 0 && stejna(0)) {
            setEditText(text);
            return;
        }
        const bool signaly = blockSignals(true);
        for (int i = count() - 1; i >= 0; --i)
            if (stejna(i))
                removeItem(i);
        while (count() > qMax(0, m_size - 1))
            removeItem(count() - 1);
        insertItem(0, value);
        blockSignals(signaly);
        // On disk at once: a run that ends without closing its window keeps what was typed.
        if (!m_nacita) {
            SaveHistory();
            if (QSettings *ini = FIniLink->GetIniObject())
                ini->sync();
        }
    }
    // The list's changes must not touch the field: the text stays as it was.
    const bool signaly = blockSignals(true);
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(signaly);
}

void TDBKorvalHistoryComboBox::LoadHistory()
{
    QSettings *ini = FIniLink->GetIniObject();
    if (m_size <= 0 || !ini)
        return;
    if (m_clearItems)
        clear();
    const QString section = GetHistorySection();
    m_nacita = true;
    const auto konec = qScopeGuard([this] { m_nacita = false; });
    for (int i = m_size - 1; i >= 0; --i) {
        const QString def = i < count() ? itemText(i) : QString();
        AddHistory(IniReadString(ini, section, QStringLiteral("Item%1").arg(i), def));
    }
}

void TDBKorvalHistoryComboBox::SaveHistory()
{
    QSettings *ini = FIniLink->GetIniObject();
    if (m_size <= 0 || m_readOnlyHistory || !ini)
        return;
    const QString section = GetHistorySection();
    IniEraseSection(ini, section);
    for (int i = 0; i < count(); ++i)
        IniWriteString(ini, section, QStringLiteral("Item%1").arg(i), itemText(i));
}

QStringList TDBKorvalHistoryComboBox::History() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TDBKorvalHistoryComboBox::DoExit() { AddHistory(currentText()); }
