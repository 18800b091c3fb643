#include "ui/dialogs/VerzePopisky.h"

#include "app/VersionInfo.h"
#include "ui/dialogs/ProgramIcon.h"

#include <QGridLayout>
#include <QLabel>

void PridejVerzePopisky(QGridLayout *grid, QWidget *parent, const VersionInfo &v, bool comments)
{
    struct Radek
    {
        const char *title, *titleName, *valueName;
        QString value;
    };
    QList<Radek> radky{{"Popis:", "TitleFileDescription", "LFileDescription", v.FileDescription},
                       {"Verze:", "TitleVersion", "LFileVersion", v.fileVersionText()},
                       {"Jméno firmy:", "TitleCompanyName", "LCompanyName", v.CompanyName},
                       {"Autor:", "TitleLegalCopyright", "LLegalCopyright", v.LegalCopyright}};
    if (comments)
        radky.append({"Poznámka:", "TitleComments", "LComments", v.Comments});
    for (const Radek &r : radky) {
        auto *title = new QLabel(QString::fromUtf8(r.title), parent);
        title->setObjectName(QLatin1String(r.titleName));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        auto *value = new QLabel(r.value, parent);
        value->setObjectName(QLatin1String(r.valueName));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int row = grid->rowCount();
        grid->addWidget(title, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
    }
    grid->setColumnStretch(1, 1);
}

QLabel *NazevProgramu(QWidget *parent, const QString &name, int pixelSize)
{
    auto *label = new QLabel(name, parent);
    label->setObjectName(QStringLiteral("LProductName"));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setItalic(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #0000ff"));
    return label;
}

QLabel *IkonaProgramu(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    return icon;
}

void BilePozadi(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::white);
    // Dark text on the white whatever the theme: the labels stay readable in the dark themes.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            pal.setColor(group, role, Qt::black);
    window->setPalette(pal);
}
