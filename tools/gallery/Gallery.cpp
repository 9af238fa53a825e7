/*
 * Keeps the registry of gallery pages and builds the labels, cards and buttons that the pages
 * share. AddPage stores a page in the one map that Pages returns by reference, so the pages must
 * be registered before that map is read.
 */
#include "Gallery.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.PathIcons.h"

namespace gallery {
QLabel *Label(const QString &AText, const QString &AStyle, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    qel::SetStyleLookup(label, AStyle);
    return label;
}

// A titled block on a white card.
QWidget *Section(const QString &ATitle, QWidget *AContent)
{
    auto *card = new TQelStyledControl;
    card->SetStyleLookup(QStringLiteral("container.with.border"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(Label(ATitle, QStringLiteral("label.header")));
    layout->addWidget(AContent);
    return card;
}

QPushButton *Button(const QString &AText, const QString &AStyle, const QString &AIcon)
{
    auto *button = new QPushButton(AText);
    qel::SetStyleLookup(button, AStyle);
    if (!AIcon.isEmpty()) {
        const QColor colour =
            AStyle.startsWith(QLatin1String("button.green")) ? Qt::white : QColor(0x1f2933);
        // The icon is drawn at 32 pixels but shown at 16, which leaves spare detail for dense
        // screens.
        button->setIcon(QIcon(QPixmap::fromImage(qel::PathIconImage(AIcon, 32, colour))));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

std::map<QString, TPage> &Pages()
{
    static std::map<QString, TPage> pages;
    return pages;
}

void AddPage(const QString &AName, TPage APage)
{
    // Adding a second page under a name already in the map replaces the first.
    Pages()[AName] = std::move(APage);
}
} // namespace gallery
