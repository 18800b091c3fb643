#include "ui/controls/GridLayoutStore.h"

#include "ui/controls/TDBGrid.h"

#include <QHeaderView>
#include <QSettings>

namespace {
const QString kPocet = QStringLiteral("PocetSloupcu");
const QString kVyska = QStringLiteral("VyskaRadku");
QString klic(const char *co, int i) { return QLatin1String(co) + QString::number(i); }
} // namespace

bool GridLayoutStore::Exists(QSettings &storage, const QString &section)
{
    return storage.contains(section + QLatin1Char('/') + kPocet);
}

void GridLayoutStore::Save(QSettings &storage, const QString &section, const TDBGrid &grid)
{
    storage.remove(section);
    storage.beginGroup(section);
    const QHeaderView *h = grid.horizontalHeader();
    const int n = grid.ColumnCount();
    storage.setValue(kPocet, n);
    for (int visual = 0; visual < n; ++visual) {
        const int logical = h->logicalIndex(visual);
        storage.setValue(klic("Pole", visual), grid.ColumnFieldName(logical));
        storage.setValue(klic("Sirka", visual), h->sectionSize(logical)); // 0 while hidden
        storage.setValue(klic("Viditelny", visual), h->isSectionHidden(logical) ? 0 : 1);
    }
    storage.setValue(kVyska, grid.verticalHeader()->defaultSectionSize());
    storage.endGroup();
}

bool GridLayoutStore::Restore(QSettings &storage, const QString &section, TDBGrid &grid)
{
    if (!Exists(storage, section))
        return false;
    storage.beginGroup(section);
    QHeaderView *h = grid.horizontalHeader();
    const int n = storage.value(kPocet).toInt();
    int place = 0;
    for (int i = 0; i < n; ++i) {
        const int logical = grid.FindColumn(storage.value(klic("Pole", i)).toString());
        if (logical < 0)
            continue;
        h->moveSection(h->visualIndex(logical), place++);
        const int width = storage.value(klic("Sirka", i)).toInt();
        const bool visible = storage.value(klic("Viditelny", i), 1).toInt() != 0;
        h->setSectionHidden(logical, false);
        if (width > 0)
            h->resizeSection(logical, width);
        h->setSectionHidden(logical, !visible);
    }
    const int vyska = storage.value(kVyska).toInt();
    if (vyska > 0)
        grid.verticalHeader()->setDefaultSectionSize(vyska);
    storage.endGroup();
    return true;
}
